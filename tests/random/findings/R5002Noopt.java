// Found by tools/randjava: seed 5002, features all, option set NOOPTIMIZE+.
// Reduced from 1113 lines in 182 tests (304s); the difference: output.
// java (status 0):    seg4 0 175
// natcomp (status 0): seg4 0 181
public class R5002Noopt {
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
    if (d < 0) { s = -1; d = -d; }
    int e = 0;
    return s * ((long) d * 2053 + e);
  }

  static int code(Throwable t) {
    return 9;
  }

  static C2 s0 = new C2(((short) -25470), 63L, null);

  static int s1 = (-28433063);

  static C1 s2 = new C2(((short) -22991), 4294967295L, null);

  static long[] s3 = new long[8];

  static boolean s4 = true;

  static long[][] s5 = new long[(((-14) & 7) + 1)][3];

  static long s6;

  static void seg3() throws Exception {
  }

  static void seg4() throws Exception {
    L20: for (int i42 = 0, i43 = 3; i42 < i43; i42++, i43--) {
      C2.t2[(i42 & 0x7fffffff) % C2.t2.length][(i43 & 0x7fffffff) % C2.t2[(i42 & 0x7fffffff) % C2.t2.length].length] = new StringBuffer().append(s2.im0(s2.f1)).append(s4).append((s2.im0(s2.f1) & (((char) 128) == ((char) 65535))));
    }
  }

  static long state() {
    long h = 0;
    h = h * 31 + (s0 == null ? 0 : s0.hash());
    return h;
  }

  public static void main(String[] args) {
    try {
      seg4();
    } catch (Throwable t) {
    }
    System.out.println("seg4 " + ck + " " + state());
  }

  static long hlongA(long[] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + a[i];
    return h;
  }

  static long hlongAA(long[][] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + hlongA(a[i]);
    return h;
  }
}

interface I0 {
  C1 im1(byte p18, byte p19, C1 p20) throws Exception;
}

class C0 implements I0 {
  static I0 t0 = new C0(null, null);

  static int t1 = (((byte) 1000000007L) - 256);

  String f0;

  double f1 = 592.8159211315942d;

  C2 f2;

  C0(C2 p21, C2 p22) {
    this.f0 = "-1".substring((21 & 0x7fffffff) % 3);
  }

  public C1 im1(byte p18, byte p19, C1 p20) throws Exception {
    return new C1(((R5002Noopt.s4 ? 2078395389 : (-1061805876)) ^ 2032217580), ((1e-45f > 100) ? ((Object) R5002Noopt.s2) : ((Object) new C1(27, new C2(((short) 0), 1348683944987923382L, null)))));
  }

  public boolean im0(double p17) throws Exception {
    return (t1 >= 100);
  }

  void vm0(Object p0, long p1, int p2) throws Exception {
  }

  long hash() {
    long h = 2;
    return h;
  }
}

class C1 extends C0 implements I0 {
  boolean f3;

  C1 f5;

  byte f6 = ((byte) 28);

  {
  }

  C1(int p23, Object p24) {
    super(null, null);
  }

  C1 vm2(int p5, byte p6, double p7, I0 p8, int p9) throws Exception {
    short v4 = (--p6);
    L0: for (int i3 = 0; i3 < C2.t2.length; i3++) {
      try {
        try {
          ++R5002Noopt.s0.f7;
        } catch (XE x2) {
        } catch (Exception x3) {
        } catch (Throwable x4) {
          R5002Noopt.mix(1441);
          R5002Noopt.mix(R5002Noopt.code(x4));
        }
      } catch (IndexOutOfBoundsException x5) {
        R5002Noopt.mix(2055);
        R5002Noopt.mix(R5002Noopt.code(x5));
      }
    }
    return R5002Noopt.s2;
  }
}

class C2 extends C1 implements I0 {
  static StringBuffer[][] t2 = new StringBuffer[((5 & 7) + 1)][];

  static double t3 = 9.125d;

  int f7;

  C2(short p25, long p26, C2 p27) {
    super(((-18) - p25), null);
    this.f7 = ("qqqqq" + "!").charAt((65535 & 0x7fffffff) % 6);
  }

  public C1 im1(byte p18, byte p19, C1 p20) throws Exception {
    R5002Noopt.s5[0][((p18 ^ 46) & 0x7fffffff) % R5002Noopt.s5[0].length] /= 7L;
    R5002Noopt.s0.f2 = R5002Noopt.s0;
    return new C2(((short) -22171), (R5002Noopt.s1 + ((long) (f7 << 0))), (R5002Noopt.s0 = new C2(((short) -18330), 6242769218954705410L, R5002Noopt.s0)));
  }

  public boolean im0(double p17) throws Exception {
    R5002Noopt.mixs((R5002Noopt.s2.f0 = R5002Noopt.cap(R5002Noopt.s2.f0)));
    R5002Noopt.s0.im1(f6, f6, R5002Noopt.s2);
    if ((((--R5002Noopt.s0.f6) & 7) == 5)) throw new XE((R5002Noopt.s4 ? ((int) 0.1d) : (R5002Noopt.s0.f7 = (-32768))));
    ((f6 == ((byte) -89)) ? ((C1) new C1((-32768), null)) : ((C1) R5002Noopt.s0)).vm2(1431655765, (this.f3 ? f6 : R5002Noopt.s0.f6), (++R5002Noopt.s3[((898226886 + 31) & 0x7fffffff) % R5002Noopt.s3.length]), C0.t0, (R5002Noopt.s0.f6--));
    R5002Noopt.mix((R5002Noopt.s0.f6++));
    {
      int i12 = 0;
      for (;;) {
        if (i12++ >= 5) break;
        for (int i13 = 5; i13 != 22; i13++) {
          if ((R5002Noopt.s4 & (((f6 != ((byte) -38)) ? R5002Noopt.s4 : (i13 == 31)) || (f3 || R5002Noopt.s4)))) {
            R5002Noopt.s5[(C0.t1 & 0x7fffffff) % R5002Noopt.s5.length][((34 + 7) & 0x7fffffff) % R5002Noopt.s5[(C0.t1 & 0x7fffffff) % R5002Noopt.s5.length].length] = 1000000007L;
            int v15 = i12;
            try {
              System.arraycopy(R5002Noopt.s5, 0, R5002Noopt.s5, 0, Math.min(R5002Noopt.s5.length - 0, R5002Noopt.s5.length - 0));
            } catch (RuntimeException x16) {
              R5002Noopt.mix(R5002Noopt.code(x16));
            }
          } else {
            int v16 = R5002Noopt.s1;
            C0 v17 = new C1(31, R5002Noopt.s5);
            if ((((C0.t1 >>>= ((short) 14413)) & 7) == 2)) return f3;
          }
          C0.t0 = R5002Noopt.s2;
          R5002Noopt.s4 = (!(((short) ((long) ((char) 255))) != ((short) -32768)));
        }
      }
    }
    return R5002Noopt.s4;
  }

  long vm4(I0 p12, long p13, short p14, C2 p15, long p16) throws Exception {
    if ((this.f1 >= (-1.0d))) {
      if ((!(p14 >= ((short) 1)))) {
        new C2(((short) 1), 7L, p15).vm2(f7, f6, (R5002Noopt.s2.f6 >>= 182997518), C0.t0, (-21));
        if (((((((char) 128) * p15.f7) ^ (this.f7 ^ f6)) & 7) == 7)) return (((long) (R5002Noopt.s0.f6 >> 0L)) - p13);
      }
      try {
        if ((p15.f3 = (R5002Noopt.s4 && (R5002Noopt.s0.f7 == 33)))) {
          int v25 = 1000000007;
          new C0(p15, new C2(((short) -15592), 33L, null)).im1(((byte) 5021571186171971477L), ((byte) 64), p15);
        }
        R5002Noopt.mix((--R5002Noopt.s0.f6));
        f7--;
      } catch (ClassCastException x27) {
        R5002Noopt.mix(4993);
        R5002Noopt.mix(R5002Noopt.code(x27));
      } catch (NegativeArraySizeException x28) {
        R5002Noopt.mix(5286);
        R5002Noopt.mix(R5002Noopt.code(x28));
        {
          int i21 = 0;
          do {
            p15.f6 = ((p14 >= ((short) 9768)) ? ((byte) ((double) (--R5002Noopt.s0.f7))) : f6);
            try {
              System.arraycopy(t2, 1, t2, 1, Math.min(t2.length - 1, t2.length - 1));
            } catch (RuntimeException x29) {
              R5002Noopt.mix(R5002Noopt.code(x29));
            }
          } while (++i21 < 3);
        }
        R5002Noopt.mixs((f0.concat(String.valueOf((f7++))) + new StringBuffer().toString()));
      } catch (Throwable x30) {
        R5002Noopt.mix(3286);
        R5002Noopt.mix(R5002Noopt.code(x30));
      } finally {
        R5002Noopt.mix(K1.get((~ (R5002Noopt.s1 << 24))));
        this.vm2(R5002Noopt.s3.length, (++p15.f6), (f1 * f1), C0.t0, (- (-25)));
      }
      R5002Noopt.mixz(p15 != null);
    }
    switch (((int) (R5002Noopt.s2.f6++))) {
      case 1972385768:
        R5002Noopt.mix(R5002Noopt.s0.f6);
        R5002Noopt.s2.f0 = R5002Noopt.cap(f0);
      case 1358737302:
        break;
    }
    L6: {
      {
        int i22 = 0;
        for (;;) {
          if (i22++ >= 1) break;
          R5002Noopt.mixz(R5002Noopt.s4);
        }
      }
      f3 = (((f6 >= ((byte) 64)) ? ((short) R5002Noopt.s1) : p14) != ((short) 1));
    }
    if ((f0 + (p15.f0 = R5002Noopt.cap((p15.f0 + f0)))).endsWith(this.f0.concat(f0))) {
      for (int i23 = 1; i23 < 4; i23++) {
        this.f3 = R5002Noopt.s4;
        ++R5002Noopt.s3[(1614175709 & 0x7fffffff) % R5002Noopt.s3.length];
      }
      I0 v26 = p15;
      for (int i24 = 3; i24 < 4; i24++) {
        StringBuffer v27 = new StringBuffer();
        new C2(((short) -1), 9L, R5002Noopt.s0).im1(((byte) 9), f6, p15);
        L7: {
          R5002Noopt.mixz(p12.equals(new C1((18 ^ 32768), new long[4])));
        }
      }
    } else {
      {
        int i25 = 0;
        while (i25 < 11) {
          i25++;
          p15.im1(((byte) f7), ((byte) ((int) f7)), new C2(p14, 46L, p15));
          L8: for (int i26 = 0; i26 < t2.length; i26++) {
            --p13;
            R5002Noopt.mixz(p15.f3);
          }
        }
      }
    }
    return (-4294967296L);
  }

  long vm3(long p10, int[] p11) throws Exception {
    for (int i34 = 13; i34 > 0; i34--) {
      R5002Noopt.s2.f3 = ((R5002Noopt.s2.f3 ? (1e+10f * 2.2250738585072014e-308d) : 9007199254740992.0d) <= ((R5002Noopt.s0.f3 && this.f3) ? ((short) 1431655765) : ((short) -7739)));
      int v31 = R5002Noopt.s1;
    }
    L15: for (int i35 = 0, i36 = 5; i35 < i36; i35++, i36--) {
      switch ((((R5002Noopt.s4 || true) ^ R5002Noopt.s4) ? ((byte) 1) : f6)) {
        case 66:
          switch (((short) 4095)) {
            case (-7):
              break;
            case (-9):
              break;
            case (-8):
              R5002Noopt.s2 = new C1(this.f7, new C1(Math.min(C0.t1, (-47)), R5002Noopt.s2.f0));
          }
          break;
        case 52:
          R5002Noopt.s3[(884275007 & 0x7fffffff) % R5002Noopt.s3.length] ^= (--R5002Noopt.s2.f6);
          if (((64 & 3) == 2)) continue;
          break;
        default:
          R5002Noopt.mix(R5002Noopt.s1);
          break;
        case 8:
          R5002Noopt.mixz(C0.t0.equals(R5002Noopt.s0));
      }
      R5002Noopt.s3[(C0.t1 & 0x7fffffff) % R5002Noopt.s3.length] %= ((- 1000000007L) | 1L);
      R5002Noopt.s2.f0 = R5002Noopt.cap((R5002Noopt.s2.f0 + (-2147483647)));
    }
    {
      int i37 = 0;
      do {
        p10 = ((this.f3 ? 6148914691236517205L : (p10 | f7)) * ((this.f0 + "!").charAt((f7 & 0x7fffffff) % (this.f0.length() + 1)) ^ p10));
        R5002Noopt.s0.im1(f6, (--R5002Noopt.s0.f6), new C1(33, f0));
      } while (++i37 < 2);
    }
    return ((long) (this.f6 >> ((long) (f7 << (-31)))));
  }

  long hash() {
    long h = super.hash();
    h = h * 31 + f7;
    return h;
  }

  public String toString() {
    return "C2" + hash();
  }
}

class K0 {
  static int v = 8;

  static {
    v = v * 31 + (int) (R5002Noopt.ck >>> 40);
    v = v / (v & 1);
  }

  static int get(int a) {
    return v ^ a;
  }
}

class K1 {
  static int v = (-198774355);

  static {
    v = v * 31 + (int) (R5002Noopt.ck >>> 8);
    v = v / (v & 1);
  }

  static int get(int a) {
    return v ^ a;
  }
}

class XE extends RuntimeException {
  int code;

  XE(int c) {
    code = c;
  }
}

class XF extends XE {
  XF(int c) {
    super(c + 1);
  }
}

class XC extends Exception {
  int code;

  XC(int c) {
    code = c;
  }
}
