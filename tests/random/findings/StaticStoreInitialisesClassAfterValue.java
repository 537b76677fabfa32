// Found by tools/randjava: seed 10782, features all, option set NOOPTIMIZE+.
// A store into a static field of a class not yet initialised ran the
// class's initialiser before the value stored was computed (a constructor
// whose instance initialiser mixes into the checksum): java computes the
// value first and initialises the class at the store.
// java (status 0):    seg0 1237007484013241 1
// natcomp (status 0): seg0 1237009344016961 1
public class StaticStoreInitialisesClassAfterValue {
  static long ck;

  static final Object lock = new Object();

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static void mixz(boolean b) {
    mix(b ? 1231 : 1237);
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

  static long s0 = 0L;

  static double s1 = 0.0d;

  static boolean s2 = false;

  static char s3 = ((char) 0);

  static byte s4 = ((byte) 0);

  static int s5;

  static int m0(int p24) {
    return 0;
  }

  static void seg0() throws Exception {
    mixz(false);
    new C2(((byte) 0), ((byte) 0), 0.0d).im1(null, 0L, ((byte) 0));
  }

  static void seg2() throws Exception {
  }

  static long state() {
    long h = 0;
    h = h * 31 + s4;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg0();
    } catch (Throwable t) {
    }
    System.out.println("seg0 " + ck + " " + state());
  }
}

interface I0 {
  boolean k0 = false;
}

class C0 {
  static float t0 = 0.0f;

  static double t1 = 0.0d;

  char f0 = ((char) 0);

  int f1;

  C0(float p14) {
    this.f1 = ((false ? ((byte) -100) : ((byte) 0)) >> (8108644058810031062L & ((short) 256)));
  }

  long hash() {
    long h = 2;
    h = h * 31 + f1;
    return h;
  }
}

class C1 extends C0 {
  static String t2 = "-1";

  transient static int[][][] t3 = new int[5][4][((32767 & 7) + 1)];

  static {
  }

  volatile long[] f2;

  {
    StaticStoreInitialisesClassAfterValue.mix(hash());
  }

  C1(int p15, boolean p16, byte p17) {
    super(p17);
  }
}

class C2 extends C0 implements I0 {
  static String t4 = "ab78";

  transient float f3 = 1e-45f;

  transient int f4;

  transient short f5;

  C2(int p18, byte p19, double p20) {
    super(((p18 >= 12) ? 3.4028235e+38f : (-7.75f)));
  }

  public long im0() throws Exception {
    return (f5 | ((long) (f5 | StaticStoreInitialisesClassAfterValue.s3)));
  }

  public double im1(Object p11, long p12, short p13) throws Exception {
    C3.t5 = new C1(C1.t3[0][((f1 + (-26)) & 0x7fffffff) % C1.t3[0].length][(7 & 0x7fffffff) % C1.t3[0][((f1 + (-26)) & 0x7fffffff) % C1.t3[0].length].length], StaticStoreInitialisesClassAfterValue.s2, (++StaticStoreInitialisesClassAfterValue.s4));
    return 1.7976931348623157e+308d;
  }

  short vm1(StringBuffer p1) throws Exception {
    return StaticStoreInitialisesClassAfterValue.s4;
  }

  short vm0(double p0) throws Exception {
    return (((StaticStoreInitialisesClassAfterValue.s3 < ((char) 32767)) ? (I0.k0 ? (StaticStoreInitialisesClassAfterValue.s4 >= ((byte) 1)) : I0.k0) : C1.t2.startsWith(t4)) ? ((short) 482) : ((short) 255));
  }
}

class C3 extends C1 implements I0 {
  transient static C0 t5 = new C3(null, (-4294967296L), 9.875d);

  int f6;

  C3(C3 p21, long p22, double p23) {
    super(40, false, ((byte) -58));
  }

  public long im0() throws Exception {
    return (StaticStoreInitialisesClassAfterValue.s0 / ((StaticStoreInitialisesClassAfterValue.s0 |= ((int) ((float) StaticStoreInitialisesClassAfterValue.s4))) | 1L));
  }

  long hash() {
    long h = super.hash();
    h = h * 31 + f6;
    return h;
  }
}

class K0 {}

class K1 {}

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
