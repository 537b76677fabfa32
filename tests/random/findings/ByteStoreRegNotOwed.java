// Found by tools/randjava (seed 6023 at full size), option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// A boolean stored into an array element, in a method with long
// variables (EAX and EDX kept for them): the array's reference, a
// variable in its home loaded for the store, was taken to expect back the
// register its cluster was given elsewhere, so the byte load was offered
// only the register holding the reference, which nothing could free.
// natcomp: Fault #951 (no register left).
public class ByteStoreRegNotOwed {
  static void mix(long v) {
  }

  static double[][] s0 = null;

  static boolean s6 = false;

  static C2 m2(int p33, C1 p35, boolean p36, int p38) {
    return null;
  }

  static long m0(int p23, int p20, double p22) {
    mix(m0(p23 - 1, 0, s0[0][((p20 - 1) & 0x7fffffff) % s0[0].length]));
    try {
      I0.k0[(p20 & 0x7fffffff) % I0.k0.length] = false;
    } finally {
      mix(0L);
    }
    I0.k0[0] = s6;
    m2(p23, new C1(), I0.k0[0], "".indexOf(""));
    return 0;
  }

  public static void main(String[] args) {
  }
}

interface I0 {
  boolean[] k0 = null;
}

class C1 {}

class C2 {}
