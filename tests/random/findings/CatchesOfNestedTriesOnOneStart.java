// Found by tools/randjava: seed 10687, features all, option set NOOPTIMIZE+.
// Three try statements begin at one instruction, the outer catch's handler
// right where its protected code ends: the innermost statement's catch
// was taken to run on to that handler, over the middle statement's catch
// (whose synchronized block was then lowered twice), and natcomp refused
// the method under every option set.
public class CatchesOfNestedTriesOnOneStart {
  static Object lock = new Object();
  static int trace;

  static void step(int k, int at) {
    trace = trace * 10 + at;
    if (k == at) {
      if (at == 1) throw new IndexOutOfBoundsException();
      if (at == 2) throw new ArithmeticException();
      if (at == 3) throw new IllegalStateException();
    }
  }

  static void run(int k) {
    try {
      try {
        try {
          step(k, 1);
          step(k == 4 ? 2 : k, 2);
        } catch (IndexOutOfBoundsException x) {
          trace = trace * 10 + 5;
        }
      } catch (ArithmeticException x) {
        synchronized (lock) {
          step(k == 4 ? 3 : k, 3);
          trace = trace * 10 + 6;
        }
      }
    } catch (RuntimeException x) {
      trace = trace * 10 + 7;
    }
    trace = trace * 10 + 8;
  }

  static int same(int k) {
    try {
      try {
        try {
          step(k, k);
        } catch (IndexOutOfBoundsException x) {
          return 1;
        }
      } catch (ArithmeticException x) {
        synchronized (lock) {
          return 2;
        }
      }
    } catch (RuntimeException x) {
      return 3;
    }
    return 4;
  }

  public static void main(String[] args) {
    for (int k = 0; k <= 4; k++) {
      trace = 0;
      run(k);
      System.out.println("run " + k + ": " + trace + " " + same(k));
    }
  }
}
