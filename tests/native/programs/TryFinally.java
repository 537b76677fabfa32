// Nested try/catch/finally: a finally that returns overrides the try's
// return and its exception, a finally that throws replaces both, the value
// returned is taken before the finally changes the variable, finally
// blocks run in order from the inside out, break and continue leave a try
// through its finally, an exception thrown in a catch still runs the
// finally, rethrows, and try blocks nested in catch and finally blocks.
public class TryFinally {
  static StringBuffer log = new StringBuffer();

  static int returnOverridesReturn() {
    try {
      return 1;
    } finally {
      return 2;
    }
  }

  static int returnOverridesThrow() {
    try {
      throw new IllegalStateException("lost");
    } finally {
      return 3;
    }
  }

  static int throwOverridesReturn() {
    try {
      return 4;
    } finally {
      throw new IllegalArgumentException("finally");
    }
  }

  static int valueBeforeFinally() {
    int x = 10;
    try {
      return x;
    } finally {
      x = 20;
      log.append("x=").append(x).append(' ');
    }
  }

  static long longValueBeforeFinally() {
    long x = 1L << 40;
    try {
      x++;
      return x;
    } finally {
      x = 0;
    }
  }

  static String order() {
    try {
      try {
        try {
          log.append("a");
          throw new RuntimeException("inner");
        } finally {
          log.append("b");
        }
      } catch (IllegalStateException e) {
        log.append("never");
      } finally {
        log.append("c");
      }
    } catch (RuntimeException e) {
      log.append("d:").append(e.getMessage());
    } finally {
      log.append("e");
    }
    return "order";
  }

  static int loops(int n) {
    int count = 0, cleanups = 0;
    int k = 0;
    while (true) {
      try {
        k++;
        if (k > n) break;
        if ((k & 1) == 0) continue;
        count += k;
      } finally {
        cleanups++;
      }
    }
    for (int i = 0; i < n; i++) {
      try {
        if (i == 2) continue;
        try {
          if (i == 4) break;
          count += 100;
        } finally {
          cleanups += 10;
        }
      } finally {
        cleanups += 1000;
      }
    }
    return count * 100000 + cleanups;
  }

  static String catchThrows(int mode) {
    StringBuffer b = new StringBuffer();
    try {
      try {
        if (mode == 0) throw new ArithmeticException("zero");
        if (mode == 1) throw new NullPointerException("one");
        b.append("body ");
      } catch (ArithmeticException e) {
        b.append("catch ");
        throw new IllegalStateException("from catch");
      } finally {
        b.append("finally ");
      }
    } catch (RuntimeException e) {
      b.append("outer:" + e.getMessage() + " ");
    }
    return b.toString();
  }

  static int rethrow(int depth) throws Exception {
    try {
      if (depth == 0) throw new Exception("bottom");
      return rethrow(depth - 1) + 1;
    } catch (Exception e) {
      log.append(depth);
      if (depth < 3) throw e;
      return -depth;
    } finally {
      log.append('f');
    }
  }

  static String inHandlers() {
    StringBuffer b = new StringBuffer();
    try {
      throw new Error("first");
    } catch (Error e) {
      try {
        b.append(e.getMessage());
        throw new RuntimeException("second");
      } catch (RuntimeException r) {
        b.append("+").append(r.getMessage());
      } finally {
        b.append("+inner-finally");
      }
    } finally {
      try {
        Object o = null;
        o.hashCode();
      } catch (NullPointerException n) {
        b.append("+npe");
      }
    }
    return b.toString();
  }

  public static void main(String[] args) throws Exception {
    System.out.println(returnOverridesReturn() + " " + returnOverridesThrow());
    try {
      System.out.println(throwOverridesReturn());
    } catch (IllegalArgumentException e) {
      System.out.println("caught " + e.getMessage());
    }
    System.out.println(valueBeforeFinally() + " " + log + longValueBeforeFinally());
    log.setLength(0);
    System.out.println(order() + " " + log);
    for (int n = 0; n <= 7; n++) System.out.print(loops(n) + " ");
    System.out.println();
    for (int m = 0; m < 3; m++) System.out.println(catchThrows(m));
    log.setLength(0);
    System.out.println(rethrow(5) + " " + log);
    log.setLength(0);
    try {
      rethrow(2);
    } catch (Exception e) {
      System.out.println("rethrown " + e.getMessage() + " " + log);
    }
    System.out.println(inHandlers());
  }
}
