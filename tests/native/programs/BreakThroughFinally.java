// A break or continue as the last statement of a try statement with a
// catch and a finally, nested in another try statement in a loop: the
// protected code ends with the jump through the finally, and its normal
// exit is a jump to the finally call after the handlers.  The break was
// taken for the statement's exit and lost: the loop went on.
public class BreakThroughFinally {
  static StringBuffer trace = new StringBuffer();

  static int breakOut(int i) {
    int k = i * 3;
    for (int j = 0; j < 2; j++) {
      try {
        try {
          trace.append("a ");
          if (i > 3) break;
        } catch (NullPointerException e) {
          trace.append("npe ");
        } finally {
          trace.append("f ");
        }
        if (k == 1) throw new IllegalStateException();
      } catch (RuntimeException e) {
        trace.append("rt ");
      }
      trace.append("next ");
    }
    return k;
  }

  static int continueOn(int i) {
    int k = 0;
    for (int j = 0; j < 3; j++) {
      try {
        try {
          k += j;
          if (j == i % 3) continue;
        } catch (ArithmeticException e) {
          k = -1;
        } finally {
          trace.append("f" + j + " ");
        }
        k += 100 / (i - 2);
      } catch (ArithmeticException e) {
        trace.append("div ");
      }
      trace.append("end" + j + " ");
    }
    return k;
  }

  static int labelledBreak(int i) {
    int k = 0;
    outer:
    for (int a = 0; a < 3; a++) {
      for (int b = 0; b < 3; b++) {
        try {
          try {
            k += a * 3 + b;
            if (k > i * 4) break outer;
          } catch (IllegalStateException e) {
            k = -2;
          } finally {
            trace.append("f ");
          }
          if (k == 7) throw new IllegalStateException();
        } catch (IllegalStateException e) {
          trace.append("ise ");
        }
      }
      trace.append("row ");
    }
    return k;
  }

  static int noCatch(int i) {
    int k = i;
    for (int j = 0; j < 2; j++) {
      try {
        try {
          trace.append("a ");
          if (i > 3) break;
        } finally {
          trace.append("f ");
        }
        if (k == 1) throw new IllegalStateException();
      } catch (RuntimeException e) {
        trace.append("rt ");
      }
      trace.append("next ");
    }
    return k;
  }

  // The break goes through the finally code of the statement and of the
  // one around it (two finally calls before the jump).
  static int throughTwo(int i) {
    int k = i * 3;
    for (int j = 0; j < 3; j++) {
      try {
        try {
          trace.append("a ");
          if (i != k) {
            trace.append("b ");
            break;
          }
        } catch (IllegalStateException e) {
          try {
            k++;
          } finally {
            trace.append("f1 ");
          }
        } finally {
          trace.append("f2 ");
        }
        trace.append("after ");
      } finally {
        trace.append("f3 ");
      }
    }
    return k;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 7; i++) {
      trace.setLength(0);
      int a = breakOut(i);
      int b = continueOn(i);
      int c = labelledBreak(i);
      int d = noCatch(i);
      int e = throughTwo(i);
      System.out.println(i + ": " + a + " " + b + " " + c + " " + d + " " + e + " " + trace);
    }
  }
}
