// A catch inside a try statement with a finally, itself inside a try
// statement with a catch and a finally, whose code ends by leaving the
// inner statement normally: the jump runs the inner finally and goes on at
// the end of the outer statement's protected code, which then falls into
// the outer finally once.  The outer protected code begins with a try
// statement of its own, so that the outer statement's normal exit is a
// jump the compiler places before the handlers.
public class CatchExitThroughNestedFinally {
  static int trace;
  static int[] a = new int[3];

  static class XE extends Exception {
    int code;
    XE(int code) { this.code = code; }
  }

  static void step(int k) { trace = trace * 31 + k; }

  static void maybe(int k) throws XE { if (k == 9) throw new XE(k); }

  static long run(int k, int len) throws Exception {
    long r = 0;
    try {
      try {
        maybe(k);
      } catch (XE e) {
        step(1);
      }
      switch (k) {
        case 1:
          break;
        default:
          try {
            step(2);
            maybe(k + 1);
            try {
              System.arraycopy(a, 2, a, 2, len);
            } catch (RuntimeException e) {
              step(3);
            }
          } finally {
            r = k + 5;
          }
          break;
      }
    } catch (XE e) {
      step(4);
      synchronized (a) {
        step(5);
      }
      if (k == 8) throw e;
    } finally {
      try {
        System.arraycopy(a, 1, a, 1, len);
      } catch (RuntimeException e) {
        step(6);
      }
    }
    step(7);
    return r;
  }

  public static void main(String[] args) {
    int[][] cases = { { 0, 2 }, { 0, 1 }, { 1, 2 }, { 1, 0 }, { 8, 2 }, { 8, 1 }, { 9, 2 }, { 3, 0 } };
    for (int i = 0; i < cases.length; i++) {
      trace = 0;
      String result;
      try {
        result = String.valueOf(run(cases[i][0], cases[i][1]));
      } catch (XE e) {
        result = "XE " + e.code;
      } catch (Exception e) {
        result = "other";
      }
      System.out.println(cases[i][0] + " " + cases[i][1] + ": " + result + " " + trace);
    }
  }
}
