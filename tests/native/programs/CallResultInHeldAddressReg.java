// A call whose result register holds, when the call is reached, an address
// kept in a register across nodes: in the loop of a handler an array's
// length is read through an address formed before the loop, and each
// iteration allocates a new array whose reference is copied to a static
// that another branch reads (so the two share a register).  The call's
// result must not take the register from the address, which the next
// iteration reads again.
public class CallResultInHeldAddressReg {
  static StringBuffer log = new StringBuffer();

  static void mix(long v) {
    log.append(v).append(' ');
  }

  static int code(Throwable t) {
    return t instanceof NullPointerException ? 1 : 9;
  }

  static int[] s0 = null;
  static int[] s1 = null;
  static int s2 = 0;
  static int[] s3 = null;
  static boolean s4 = false;

  static void run() throws Exception {
    for (int i = 0; i != 4; i++) {
      s3 = new int[] {0, 1};
      mix(((char) 0));
      try {
      } catch (Exception x1) {
      } finally {
        s1 = new int[] {0, 0, 1};
        for (int j = 5; j != 14; j++) {
          s1 = new int[] {(j >> s2)};
        }
      }
    }
    try {
      int k = 0;
      while (k < 11) {
        k = k + 1 + 11 / s0.length;
      }
    } catch (Throwable x2) {
      mix(code(x2));
      if (s4) {
        for (int m = 0; m < 15; m += 5) {
          s1 = new int[((s0.length & 7) + 1)];
          if (((s2 & 7) == 7)) throw new ArithmeticException("34");
        }
      } else {
        s1[(0 & 0x7fffffff) % s1.length] = 0;
      }
      mix(0);
    } finally {
      try {
        s3[0] = 0;
      } catch (Exception x3) {
        s0 = null;
      }
    }
  }

  public static void main(String[] args) {
    int[][] states = {{0, 0, 5}, {1, 0, 0}, {1, 7, 0}, {0, 3, 0}, {1, 2, 12}, {1, 6, 0}};
    for (int k = 0; k < states.length; k++) {
      s4 = states[k][0] != 0;
      s2 = states[k][1];
      s0 = new int[states[k][2]];
      log.setLength(0);
      String how = "ok";
      try {
        run();
      } catch (Exception e) {
        how = e.getClass().getName() + " " + e.getMessage();
      }
      System.out.println(k + ": " + how + " | " + log + "| s1 " + (s1 == null ? -1 : s1.length) + " "
          + (s1 == null || s1.length == 0 ? -1 : s1[0]) + " s0 " + (s0 == null ? -1 : s0.length) + " s3 "
          + (s3 == null ? "null" : s3.length + ""));
    }
  }
}
