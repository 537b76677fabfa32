// Found by tools/randjava (seed 6004 at full size, option set default.):
// a try statement with a finally whose catch holds a try statement of its
// own, then a switch whose case holds a try/catch.  The search for code
// reached other than through a statement's handlers runs once per try
// statement; the jumps that leave the first statement go to its exit
// labels, which stand outside the statement list and kept the marks of the
// search for the nested statement: the search for the last one stopped at
// them, and its last catch took in the switch's default case.
// natcomp: internal failure, ASSERT(FALSE,3) at line 181 of
// ControlGraph_verify.cpp; under NOOPTIMIZE+ the program ran without end.
public class SwitchAfterNestedTryInCatch {
  static Object[] s2 = new Object[2];
  static int n;
  static int k;

  static void mix(long v) {
    n = n * 7 + (int) v;
  }

  static void touch() {
    n += 1000;
  }

  static Object m2() throws Exception {
    try {
      n += k;
    } catch (ArithmeticException x30) {
      try {
        System.arraycopy(s2, 0, s2, 0, 0);
      } catch (RuntimeException x31) {
      }
    } catch (RuntimeException x32) {
    } finally {
      touch();
    }
    switch (((char) 0)) {
      case 28893:
        try {
          boolean v27 = false;
          mix(0);
        } catch (IllegalStateException x33) {
        } catch (NullPointerException x34) {
        } catch (Exception x36) {
        }
        break;
      default:
        System.arraycopy(s2, 0, s2, 1, 1);
        mix(3);
    }
    return null;
  }

  public static void main(String[] args) throws Exception {
    for (k = 0; k < 3; k++) {
      m2();
      System.out.println("n " + n);
    }
  }
}
