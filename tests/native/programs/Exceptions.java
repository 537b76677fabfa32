// try/catch/finally: nested, rethrown, finally on every road out, returning
// from finally (jsr/ret), exceptions of the run time caught by their
// superclasses.
class MyException extends Exception {
  int code;

  MyException(String m, int code) {
    super(m);
    this.code = code;
  }
}

public class Exceptions {
  static StringBuffer trace = new StringBuffer();

  static int finallyRuns(int mode) {
    try {
      trace.append("try" + mode + " ");
      if (mode == 1) return 10;
      if (mode == 2) throw new IllegalArgumentException("mode2");
      if (mode == 3) {
        int[] a = new int[1];
        return a[mode];
      }
      trace.append("fall ");
    } catch (IllegalArgumentException e) {
      trace.append("caught:" + e.getMessage() + " ");
      return 20;
    } finally {
      trace.append("finally" + mode + " ");
    }
    return 30;
  }

  static int returnFromFinally() {
    int x = 1;
    try {
      x = 2;
      throw new RuntimeException("lost");
    } finally {
      return x * 100;
    }
  }

  static int finallyChangesNothing() {
    int x = 5;
    try {
      return x;
    } finally {
      x = 99;
    }
  }

  static void thrower(int n) throws MyException {
    if (n > 0) throw new MyException("n=" + n, n);
  }

  static void nested() {
    try {
      try {
        thrower(3);
      } catch (MyException e) {
        trace.append("inner:" + e.getMessage() + " ");
        throw new RuntimeException("wrapped " + e.code);
      } finally {
        trace.append("inner-finally ");
      }
    } catch (RuntimeException e) {
      trace.append("outer:" + e.getMessage() + " ");
    } finally {
      trace.append("outer-finally ");
    }
  }

  static void rethrow() throws MyException {
    try {
      thrower(7);
    } catch (MyException e) {
      trace.append("rethrowing ");
      throw e;
    }
  }

  static int loopWithFinally() {
    int count = 0;
    for (int i = 0; i < 5; i++) {
      try {
        if (i == 1) continue;
        if (i == 3) break;
        count += 10;
      } finally {
        count++;
      }
    }
    return count;
  }

  public static void main(String[] args) {
    for (int m = 0; m < 3; m++) trace.append("=" + finallyRuns(m) + " ");
    try {
      finallyRuns(3);
    } catch (ArrayIndexOutOfBoundsException e) {
      trace.append("index ");
    }
    System.out.println(trace);
    trace.setLength(0);
    System.out.println("returnFromFinally " + returnFromFinally() + ", finallyChangesNothing " + finallyChangesNothing());
    nested();
    try {
      rethrow();
    } catch (MyException e) {
      trace.append("got " + e.code);
    }
    System.out.println(trace);
    System.out.println("loop " + loopWithFinally());
    Object o = null;
    try {
      o.hashCode();
    } catch (NullPointerException e) {
      System.out.println("NullPointerException caught");
    }
    try {
      Object s = "str";
      Integer n = (Integer) s;
      System.out.println("no " + n);
    } catch (RuntimeException e) {
      System.out.println("ClassCastException caught as RuntimeException: " + (e instanceof ClassCastException));
    }
    try {
      throw new Error("an error");
    } catch (Throwable t) {
      System.out.println("Throwable " + t.getMessage() + " " + (t instanceof Exception));
    }
    int zero = args.length;
    try {
      System.out.println(10 / zero);
    } catch (ArithmeticException e) {
      System.out.println("divide: " + e.getMessage());
    }
  }
}
