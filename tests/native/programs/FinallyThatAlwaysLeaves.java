// A finally whose code always returns or throws (its condition is a
// constant the compiler folds), nested in a try statement with a finally,
// with a try statement after them that the flow never reaches: the
// finally subroutine's own ret is never reached, and the later statement's
// finally subroutine keeps its return address in the same local.
public class FinallyThatAlwaysLeaves {
  interface K { int SEVEN = 7; }

  static int log;

  static void step(int k) { log = log * 10 + k; }

  static int[] returns(int n) {
    try {
      boolean b = n > 0;
      try {
        step(1);
        if (b) step(2);
      } finally {
        if ((K.SEVEN & 3) == 3) return new int[] { n, log };
      }
    } finally {
      step(3);
    }
    try {
      step(4);
      int[] a = new int[n];
      a[n] = 1;
    } catch (ArrayIndexOutOfBoundsException e) {
      step(5);
    } catch (RuntimeException e) {
      step(6);
    } finally {
      step(7);
    }
    return null;
  }

  static int throwsAlways(int n) {
    try {
      try {
        step(1);
        n = 10 / n;
      } finally {
        if (K.SEVEN > 0) throw new IllegalStateException("from finally " + n);
      }
    } finally {
      step(3);
    }
    try {
      step(4);
    } catch (RuntimeException e) {
      step(6);
    } finally {
      step(7);
    }
    return n;
  }

  public static void main(String[] args) {
    for (int n = -1; n <= 2; n++) {
      log = 0;
      int[] r = returns(n);
      System.out.println("returns " + n + ": " + r[0] + " " + r[1] + " log " + log);
      log = 0;
      try {
        System.out.println("throws " + n + ": " + throwsAlways(n));
      } catch (IllegalStateException e) {
        System.out.println("throws " + n + ": " + e.getMessage() + " log " + log);
      }
    }
  }
}
