// A null check pushed up into the predecessors of a merge (in a loop of a
// synchronized method) was copied with its set of locals made before the
// procedure had all its locals: the copy read past that set.  natc ended
// on the sanitizers' report; the program compiles and runs as under java.
public class CopiedCheckLocalsSet {
  static long ck;

  static final Object lock = new Object();

  static void mix(long v) {
  }

  static StringBuffer capb(StringBuffer b) {
    return b;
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

  static long s0 = 0L;

  static int s1 = 0;

  static short s2 = ((short) 0);

  static long[] s3 = null;

  static C1 s4 = null;

  static C1 s5 = null;

  static byte s6 = ((byte) 0);

  static short s7 = ((short) 0);

  static short s8;

  public static void main(String[] args) {
  }

  static interface I0 {
    void im0() throws Exception;
}

  static class C0 {
    static long t0 = 0L;

    static float t1 = 0.0f;

    boolean f0;

    int f1;

    I0 f2;

    C0() {
      this.f0 = false;
    }

    synchronized String vm0(double p0, long p1, char[][] p2, C1 p3, byte p4) {
      for (int i19 = 9; --i19 >= 0;) {
        switch (((this.f1 - CopiedCheckLocalsSet.s1) | (CopiedCheckLocalsSet.s6--))) {
          case (-3008):
        }
        char v27 = (p2[(p3.f1 & 0x7fffffff) % p2.length][(((byte) 0) & 0x7fffffff) % p2[(p3.f1 & 0x7fffffff) % p2.length].length]++);
        L6: for (int i20 = 3; i20 != 7; i20++) {
          p2[(0 & 0x7fffffff) % p2.length][0] = v27;
        }
      }
      for (int i21 = -2; i21 != 9; i21++) {
        if (((p2[(0 & 0x7fffffff) % p2.length][(0 & 0x7fffffff) % p2[(0 & 0x7fffffff) % p2.length].length] & 7) == 5)) return String.valueOf(CopiedCheckLocalsSet.s4);
        CopiedCheckLocalsSet.mix((CopiedCheckLocalsSet.s3[(0 & 0x7fffffff) % CopiedCheckLocalsSet.s3.length]++));
      }
      int v29 = CopiedCheckLocalsSet.s7;
      return (CopiedCheckLocalsSet.s1 + "x");
    }

    long hash() {
      long h = 2;
      return h;
    }
}

  static class C1 extends C0 {
    C2[] f3;

    double f4;

    int f5;

    short[] f6;

    C1() {
      super();
      this.f4 = 0.0d;
      this.f5 = 0;
    }

    public void im0() {
    }

    short vm3() {
      int v11 = 0;
      Object[][] v13 = null;
      return ((short) 0);
    }
}

  static class C2 extends C1 {
    static byte t3 = ((byte) 0);

    byte[] f7;

    Object f8;

    C2() {
      super();
    }
}

  static class K0 {
    static int v = 0;
}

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
}
