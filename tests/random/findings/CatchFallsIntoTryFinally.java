// Found by tools/randjava: seed 9611, features all, option set NOOPTIMIZE+.
// Reduced from 677 lines in 380 tests (87s); the difference: natc-refused.
// A try statement with a catch, then a try statement with a finally whose
// body is only a continue (the finally call, then the jump): the first
// statement's exit, and the jump over the else arm before it, were taken
// for ways out through that finally call, so the second statement was
// lost (its handler left unlowered) and its finally never ran.
public class CatchFallsIntoTryFinally {
  static long ck;

  static void mix(long v) {
    ck = ck * 31 + v;
  }

  public static void main(String[] args) {
    for (short p = -2; p <= 1; p++) {
      ck = 0;
      System.out.println(C0.m1(p) + " " + ck);
    }
  }

  static abstract class C0 {
    static int m1(short p22) {
      int i3 = 0;
      do {
        if ((0L <= p22)) {
        } else {
          try {
            CatchFallsIntoTryFinally.mix(((byte) 0));
          } catch (IndexOutOfBoundsException x7) {
          }
        }
        try {
          if (((1 & 3) == 1)) continue;
        } finally {
          mix(i3 + 5);
        }
      } while (++i3 < 3);
      return i3;
    }
  }
}
