// Found by tools/randjava (seed 9423 at full size), option set NOOPTIMIZE+.
// A loop whose body is a try statement: the protected code ends by a
// break (a goto past the loop), the catch falls through to the loop's
// increment.  natc put the break after the whole try statement, where the
// catch ran into it too: the loop ended after the first caught exception
// (here the failing initialiser of K0, whose later uses throw
// NoClassDefFoundError), under every option set.
public class BreakEndsTryCatchInLoop {
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static void seg0() throws Exception {
    C2.m6();
  }

  static long state() {
    long h = 0;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg0();
    } catch (Throwable t) {
    }
    System.out.println("seg0 " + ck + " " + state());
  }

  static class C2 {
    static int m6() {
      for (int i9 = -3; i9 <= 3; i9++) {
        try {
          BreakEndsTryCatchInLoop.mix(K0.get(((byte) 0)));
          if ((("".indexOf(((char) 0)) & 3) == 3)) break;
        } catch (Throwable x5) {
          BreakEndsTryCatchInLoop.mix(5317);
        }
      }
      return 0;
    }
}

  static class K0 {
    static int v = 0;

    static {
      v = v / (v & 1);
    }

    static int get(int a) {
      return v ^ a;
    }
}
}
