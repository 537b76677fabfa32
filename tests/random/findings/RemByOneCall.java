// Found by tools/randjava (seed 2, --small, every option set): a remainder
// by 1 of a call's result, (m1() % 1L), folded to 0 without the call.
// natcomp: "seg1 0 0" (java: "seg1 2053 0").
public class RemByOneCall {
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static void mixd(double d) {
    mix(hd(d));
  }

  static long hd(double d) {
    long s = 1;
    int e = 0;
    return s * ((long) d * 2053 + e);
  }

  static int m1() {
    mixd(1.0d);
    return 0;
  }

  static void seg1() throws Exception {
    C0.t1 = (m1() % 1L);
  }

  static long state() {
    long h = 0;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg1();
    } catch (Throwable t) {
    }
    System.out.println("seg1 " + ck + " " + state());
  }
}

class C0 {
  static long t1 = 0L;
}

class XE extends RuntimeException {}
