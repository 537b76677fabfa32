// A try statement with catches and a finally whose normal exit goes on to
// a throw (a folded condition's throw right after the statement): the
// throw happens after the finally code, outside the statement, so the
// statement's own catches never see it.
public class ThrowAfterFinallyOutsideCatches {
  static long log;
  static float f = 1.5f;

  static void step(long v) { log = log * 31 + v; }

  static int code(Throwable t) { return t instanceof NullPointerException ? 7 : 9; }

  static char nested(int len) {
    String[] a = new String[8];
    try {
      try {
        System.arraycopy(a, 2, a, 2, len);
      } catch (RuntimeException e) {
        step(code(e));
      }
    } catch (RuntimeException e) {
      step(2);
    } finally {
      step((long) f);
    }
    if (((((int) ((long) ((byte) 0))) & 7) == 0)) throw null;
    return 'x';
  }

  static int single(int k) {
    try {
      step(k);
      if (k > 5) throw new IllegalArgumentException();
    } catch (RuntimeException e) {
      step(100 + code(e));
    } finally {
      step(3);
    }
    if ((4 & 3) == 0) throw new IllegalStateException();
    return k;
  }

  static long call(int which, int arg) {
    return which == 0 ? nested(arg) : single(arg);
  }

  public static void main(String[] args) {
    int[][] runs = { { 0, -1 }, { 0, 3 }, { 0, 7 }, { 1, 4 }, { 1, 6 } };
    for (int i = 0; i < runs.length; i++) {
      log = 0;
      try {
        step(call(runs[i][0], runs[i][1]));
      } catch (RuntimeException e) {
        System.out.print(e.getClass().getName() + " ");
      }
      System.out.println(runs[i][1] + " " + log);
    }
  }
}
