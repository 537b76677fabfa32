// A try statement whose normal exit goes through the finally code of an
// enclosing try statement to a `return k` after a switch (the jump after
// the finally call goes on to the return): the exit became that return,
// which read k before the finally code changed it.
public class ReturnPastFinally {
  static final Object LOCK = new Object();
  static StringBuffer trace = new StringBuffer();

  // The exit of a synchronized block inside a try with a catch.
  static int syncExit(int i) {
    int k = i * 3;
    switch (i & 1) {
    case 1:
      try {
        try {
          synchronized (LOCK) {
            k = k * 3 + 8;
          }
        } catch (RuntimeException e) {
          k = 5;
        }
      } catch (ArithmeticException e) {
        k = 6;
      } finally {
        k = k * 3 + 8;
      }
      break;
    default:
      k = 1;
    }
    return k;
  }

  // The exit of a try statement with catches only, nested in a try with a
  // finally.
  static int catchOnlyExit(int i) {
    int k = i * 3;
    switch ((i + k) & 3) {
    case 0:
      try {
        k = k * 3 + 7;
        try {
          k = k * 3 + 8 + 10 / (i - 5);
          trace.append("body ");
        } catch (ArithmeticException e) {
          trace.append("div ");
          if (k > 100) throw new IllegalStateException();
        } catch (RuntimeException e) {
          k = k * 3 + 1;
        }
      } catch (IllegalStateException e) {
        k = k * 3 - 1;
      } finally {
        trace.append("finally ");
        k = k * 3 + 8;
      }
      break;
    case 2:
      k = -k;
    default:
      trace.append("default ");
    }
    return k;
  }

  // A break through the finally of the enclosing statement, from a try
  // statement with a catch, to the return after the loop.
  static int breakPastFinally(int i) {
    int k = i * 3;
    for (int j = 0; j < 1; j++) {
      try {
        try {
          trace.append("a ");
          if (i != k) {
            trace.append("b ");
            break;
          }
        } catch (IllegalStateException e) {
          trace.append("ise ");
        }
      } catch (NullPointerException e) {
        trace.append("npe ");
      } finally {
        trace.append("f ");
        k = k * 3 + 6;
      }
      trace.append("x ");
    }
    return k;
  }

  // A break out of a finally (it does not complete normally) to the end of
  // a block whose try statement has a finally of its own, then the return.
  static int breakOutOfFinally(int i) {
    int k = i * 3;
    try {
      block: {
        try {
          trace.append("a ");
        } finally {
          trace.append("f ");
          if ((i & 1) == 0) {
            trace.append("b ");
            break block;
          }
          trace.append("c ");
        }
      }
    } finally {
      trace.append("g ");
      k = k * 3 - 3;
    }
    return k;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 8; i++) {
      trace.setLength(0);
      int a = syncExit(i);
      int b = catchOnlyExit(i);
      int c = breakPastFinally(i);
      int d = breakOutOfFinally(i);
      System.out.println(i + ": " + a + " " + b + " " + c + " " + d + " " + trace);
    }
  }
}
