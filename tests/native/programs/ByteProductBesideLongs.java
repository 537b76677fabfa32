// A byte product stored at once, in a method where long values keep EAX and
// EDX from it, without the optimiser: the registers left to it were last
// held by values of statements that are over.
public class ByteProductBesideLongs {
  static long log;

  static void mix(long v) {
    log = log * 31 + v;
  }

  static void mixz(boolean b) {
    log = log * 31 + (b ? 1 : 2);
  }

  static int code(Throwable t) {
    return 9;
  }

  static int[] s0 = null;

  static C1 s6 = null;

  public static void main(String[] args) {
    s0 = new int[3];
    for (int k = 0; k < 4; k++) {
      s6 = new C1();
      s6.f1 = (k & 1) == 0;
      s6.f0 = (short) (k < 2 ? -6363 : 5);
      s6.f4 = (char) (40 + k);
      C2.t3 = (byte) (k * 37 + 3);
      long r;
      try {
        r = s6.run0();
      } catch (XE e) {
        r = -1;
      }
      System.out.println(k + " " + r + " " + C2.t3 + " " + (int) s6.f4 + " " + s0[0] + s0[1] + s0[2] + " " + log);
    }
  }

  static class C0 {
    short f0;

    boolean f1;

    Object dup() {
      return this;
    }
}

  static class C1 extends C0 {
    char f4;

    synchronized long run0() {
      if (ByteProductBesideLongs.s6.f1) {
        C2.t3 <<= ((short) 0);
        try {
          System.arraycopy(ByteProductBesideLongs.s0, 0, ByteProductBesideLongs.s0, 0, Math.min(ByteProductBesideLongs.s0.length - 0, ByteProductBesideLongs.s0.length - 0));
        } catch (RuntimeException x41) {
          ByteProductBesideLongs.mix(ByteProductBesideLongs.code(x41));
        }
      } else {
        ByteProductBesideLongs.mixz(((C1) ByteProductBesideLongs.s6.dup()).equals(null));
      }
      int i43 = 0;
      while (i43 < 3) {
        i43++;
        ByteProductBesideLongs.s0[((C2.t3 - 0) & 0x7fffffff) % ByteProductBesideLongs.s0.length] = 0;
      }
      L19: for (long i45 = 3L; i45 > 0; i45--) {
      }
      switch (f0) {
        case (-6363):
          ByteProductBesideLongs.s6.f4 >>= 0;
          C2.t3 *= (this.f1 ? ((byte) 0) : ((byte) 0));
      }
      return 0L;
    }
}

  static class C2 {
    volatile static byte t3 = ((byte) 0);
}

  static class XE extends RuntimeException {
    XE(int c) {
    }
}
}
