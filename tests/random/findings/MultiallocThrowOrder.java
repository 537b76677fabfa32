// Found by tools/randjava: seed 278817820 (--small), features all, option set GENMULTIALLOC+.
// Reduced from 510 lines in 195 tests (307s); the difference: output.
// The last argument but one, new float[7][8][0x80000000 % 9], has a
// negative size: java throws NegativeArraySizeException after s2-- of the
// first iteration (s2 is -1).  natcomp, GENMULTIALLOC+: the allocation
// went into the buffer made at the first argument's new boolean[], so the
// exception came before s2--; PROCINLINE+: the unused argument of the
// inlined m1 was dropped as if only its first length could be negative,
// so no exception at all (s2 ended at -3).
public class MultiallocThrowOrder {
  static long ck;

  static final Object lock = new Object();

  static void mix(long v) {
  }

  static void mixz(boolean b) {
  }

  static void mixs(String s) {
  }

  static String cap(String s) {
    return s.length() > 40 ? s.substring(s.length() - 20) : s;
  }

  static void mixd(double d) {
  }

  static long hd(double d) {
    long s = 1;
    int e = 0;
    return s * ((long) d * 2053 + e);
  }

  static int code(Throwable t) {
    return 9;
  }

  static String s0 = "";

  static int s1 = 0;

  static byte s2 = ((byte) 0);

  static C0 s3;

  static float m1(long p17, int p18, long p19, C0 p20, long p21, boolean p22, float[][][] p23, long p24) {
    return 0.0f;
  }

  static int m0(int p16, boolean[] p11, boolean p12, boolean p13, long p14, double p15) {
    return 0;
  }

  static void seg1() throws Exception {
    for (int i11 = 3; i11 > 0; i11--) {
      m1(0L, m0((0 & 7), new boolean[] {false, false, false, false}, false, false, (-1L), 0.0d), (s2--), null, 0L, false, new float[7][((128 & 7) + 1)][(0x80000000 % 9)], (18L ^ 6148914691236517205L));
    }
  }

  static long state() {
    long h = 0;
    h = h * 31 + s2;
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

interface I0 {
  double im1() throws Exception;
}

class C0 implements I0 {
  double f0;

  byte f1;

  C0(long p8, byte p9, C0 p10) {
  }

  void vm0(boolean p0, long[] p1, double p2, I0 p3, short p4) throws Exception {
  }

  public synchronized double im1() throws Exception {
    int v3 = (MultiallocThrowOrder.s1 + ((int) ((double) MultiallocThrowOrder.s2)));
    return ((double) ((long) ((f1 < ((byte) 0)) ? MultiallocThrowOrder.s2 : (--this.f1))));
  }
}

class XE extends RuntimeException {
  int code;

  XE(int c) {
  }
}

class XF extends XE {
  XF(int c) {
    super(c + 1);
  }
}

class XC extends Exception {}
