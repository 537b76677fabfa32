// Found by tools/randjava: seed 10794, features all, option set NOOPTIMIZE+.
// An element of an int array decremented by a double (converted,
// subtracted, converted back: no compound assignment of the element
// itself) had its index, a call, evaluated twice: once for the load and
// once for the store.
// java (status 0):    seg5 0 31
// natcomp (status 0): seg5 0 62
public class ConvertedCompoundIndexInAnonymousClass {
  static long ck;

  static void mix(long v) {
  }

  static void mixz(boolean b) {
  }

  static void mixs(String s) {
  }

  static StringBuffer capb(StringBuffer b) {
    return b;
  }

  static void mixd(double d) {
  }

  static long hd(double d) {
    long s = 1;
    if (d < 0) { s = -1; d = -d; }
    int e = 0;
    return s * ((long) d * 2053 + e);
  }

  static int code(Throwable t) {
    return 9;
  }

  static int s0 = 0;

  static double s1 = 0.0d;

  static int[][] s2 = new int[1][((0 & 7) + 1)];

  static byte s3 = ((byte) 0);

  static byte s4 = ((byte) 0);

  static double s5 = 0.0d;

  static int s6;

  static int m1(String p32, byte[] p33, I0 p34, C2 p35, int p36, byte[] p37, int p38) {
    if (((((s3++) + ((byte) 0)) & 7) == 3)) return (((short) 0) >> ((byte) 0));
    return p38;
  }

  static int m4(boolean[] p47, int p48) throws Exception {
    return ((C0.t0 = C0.t0) + ((int) ((byte) C0.t0)));
  }

  static I0 m3(String p44, byte p45, C1 p46) throws Exception {
    return new C2(p46, Math.max((40 * s0), new StringBuffer().append(C0.t1).length()));
  }

  static void seg3() throws Exception {
  }

  static void seg4() throws Exception {
  }

  static void seg5() throws Exception {
    final boolean v61 = (s3 < ((byte) -100));
    C1 v67 = new C1(((19 | ((byte) 127)) <= (s4 - s4)), new C2(new C2(new C1(false, null), (-32768)), (C0.t1 | s0))) {
      public void vm2(StringBuffer p1, short p2, int p3) throws Exception {
        ConvertedCompoundIndexInAnonymousClass.s2[((p3 + 127) & 0x7fffffff) % ConvertedCompoundIndexInAnonymousClass.s2.length][ConvertedCompoundIndexInAnonymousClass.m1("ab69", new byte[((p3 & 7) + 1)], C1.t3, new C2(null, (-2147483647)), ConvertedCompoundIndexInAnonymousClass.s4, new byte[2], (-1454686743))] -= Math.abs(ConvertedCompoundIndexInAnonymousClass.s1);
      }
};
    v67.vm2(new StringBuffer().insert(0, "a"), ((short) 31557), ((int) ((byte) ((short) -7260))));
  }

  static long state() {
    long h = 0;
    h = h * 31 + s3;
    h = h * 31 + s6;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg5();
    } catch (Throwable t) {
    }
    System.out.println("seg5 " + ck + " " + state());
  }

  static long hintAA(int[][] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + hintA(a[i]);
    return h;
  }

  static long hintA(int[] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + a[i];
    return h;
  }

  static interface I0 {
    String im0(long p9, double p10, double p11, char p12, short p13) throws Exception;
}

  static abstract class C0 implements I0 {
    static char t0 = ((char) 255);

    volatile static char t1 = ((char) 12735);

    boolean f0;

    int f1;

    C0(int p19, int p20) {
      this.f0 = false;
    }

    long vm0(long p0) throws Exception {
      int v26 = 256;
      if (((ConvertedCompoundIndexInAnonymousClass.m1(("ab" + v26), new byte[4], new C1(f0, C1.t3), new C2(new C1(false, null), 2), (t0 + f1), new byte[] {((byte) -79)}, (ConvertedCompoundIndexInAnonymousClass.s4 & ConvertedCompoundIndexInAnonymousClass.s4)) & 7) == 7)) return t1;
      return ConvertedCompoundIndexInAnonymousClass.s2[ConvertedCompoundIndexInAnonymousClass.s2[(t0 & 0x7fffffff) % ConvertedCompoundIndexInAnonymousClass.s2.length][0]][((ConvertedCompoundIndexInAnonymousClass.s4 - (-3)) & 0x7fffffff) % ConvertedCompoundIndexInAnonymousClass.s2[ConvertedCompoundIndexInAnonymousClass.s2[(t0 & 0x7fffffff) % ConvertedCompoundIndexInAnonymousClass.s2.length][0]].length];
    }

    public String im0(long p9, double p10, double p11, char p12, short p13) throws Exception {
      return Integer.toHexString(65535);
    }

    long hash() {
      long h = 2;
      h = h * 31 + f1;
      return h;
    }
}

  static strictfp class C1 extends C0 {
    static double t2 = (((-3.25d) * (-11.625d)) + 2.5d);

    static I0 t3 = new C2(null, 33);

    boolean[][] f2;

    int f3;

    C1(boolean p21, Object p22) {
      super((-32), (((short) -21322) >>> 32));
      this.f3 = 1440716226;
    }

    strictfp void vm1() throws Exception {
    }

    void vm2(StringBuffer p1, short p2, int p3) throws Exception {
    }
}

  static class C2 extends C1 implements I0 {
    boolean f4 = false;

    double f5;

    C2(C0 p23, int p24) {
      super((false != false), null);
    }

    public String toString() {
      return super.toString() + "/C2" + hash();
    }
}

  static class K0 {}

  static class K1 {}

  static class XE extends RuntimeException {
    int code;

    XE(int c) {
    }
}

  static class XF extends XE {
    XF(int c) {
      super(c + 1);
    }
}

  static class XC extends Exception {}
}
