// Found by tools/randjava (seed 220 at full size), option set NOOPTIMIZE+.
// Without the optimiser every value of a local shares the local's home
// and the interferences of all its values: the boolean result of the call
// after the loop, stored through to its home, met the registers of the
// addresses folded into the loop's statements (the handler frame's links)
// as busy although they held nothing there, found no byte register left
// beside the registers kept for the long argument of the handler's call,
// and natc gave up with fault 951.
public class FoldedAddressesBesideCallResult {
  static long sum;

  static void mix(long v) {
    sum = sum * 31 + v;
  }

  static int code(Throwable t) {
    return 9;
  }

  static long[] s0 = null;

  static boolean s3 = true;

  static void seg2() throws Exception {
    for (int i16 = 0, i17 = 9; i16 < i17; i16++, i17--) {
      try {
        System.arraycopy(s0, 0, s0, 0, 0);
      } catch (RuntimeException x26) {
        mix(code(x26));
      }
    }
    s3 = C0.m1();
  }

  public static void main(String[] args) throws Exception {
    seg2();
    System.out.println(sum + " " + s3);
  }

  static class C0 {
    static boolean m1() {
      return false;
    }
  }
}
