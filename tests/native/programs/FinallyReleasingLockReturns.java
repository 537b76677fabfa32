// A finally inside a synchronized block whose code returns at once (its
// condition is a constant the compiler folds): the compiler releases the
// lock at the start of the finally code, which never returns to its
// callers. It is not the release of the block, which does return.
public class FinallyReleasingLockReturns {
  static final Object lock = new Object();
  static Object absent = null;
  static int log;

  static class Failure extends RuntimeException {}

  static char nested(int n) {
    synchronized (lock) {
      try {
        for (int i = 0; i < n; i++) log++;
        if (n == 2) throw new Failure();
      } catch (Failure e) {
        log += 100;
      } finally {
        try {
          log += 10;
          if (n == 1) absent.toString();
        } finally {
          if ((30 & 7) == 6) return (char) ('a' + n);
        }
      }
    }
    return 'z';
  }

  static int direct(int n) {
    synchronized (lock) {
      try {
        log += n;
        if (n > 1) throw new Failure();
      } finally {
        if ((30 & 7) == 6) return log * 2;
      }
    }
    return -1;
  }

  public static void main(String[] args) {
    for (int n = 0; n < 4; n++) {
      log = 0;
      char c = nested(n);
      System.out.println("nested " + n + ": " + c + " log " + log);
      log = 0;
      int d = direct(n);
      System.out.println("direct " + n + ": " + d);
    }
  }
}
