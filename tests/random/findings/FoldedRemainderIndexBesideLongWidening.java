// Found by tools/randjava: seed 991029 (--small), features all, option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// Reduced from 301 lines in 291 tests (34s); the difference: natc-internal reg386.cpp:588.
// natcomp: natc: 1 of 2 classes failed
// A remainder used as an array index (unchecked), the element widened to
// double and compared with a call's char widened to long: the remainder,
// left in EDX by the division, was overwritten by the long widening.
public class FoldedRemainderIndexBesideLongWidening {
  static void mix(long v) {
  }

  static int[] s0 = null;

  public static void main(String[] args) {
  }
}

class C0 {
  static char m0() {
    return ((char) 0);
  }

  double vm1() {
    for (int i1 = 0; i1 <= 3; i1++) {
      if ((FoldedRemainderIndexBesideLongWidening.s0[(i1 & 0x7fffffff) % FoldedRemainderIndexBesideLongWidening.s0.length] <= ((double) ((long) m0())))) {
        FoldedRemainderIndexBesideLongWidening.mix(0L);
      }
    }
    return 0.0d;
  }
}
