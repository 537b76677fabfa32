// A try statement with catches inside a try with a finally, and code
// between the inner statement and the finally: the outer finally's range
// over the handlers was taken for a finally of the inner statement, so the
// code after the inner statement became part of its last catch, and an
// exception thrown there ran that catch.  The inner statement's protected
// code (or a catch) jumps to that code, which tells the two apart.
public class CodeAfterCatchesInFinally {
  static StringBuffer t = new StringBuffer();

  static class E2 extends RuntimeException {
    int v;

    E2(int v) {
      this.v = v;
    }
  }

  // The protected code leaves by a break through the finally or falls to
  // the code after the catches.
  static int breakOrFall(int i) {
    int k = i * 3;
    outer:
    for (int j = 0; j < 1; j++) {
      try {
        try {
          if (i > 3) {
            t.append("b ");
            break outer;
          }
        } catch (ArithmeticException e) {
          switch ((i + k) & 3) {
          }
        } catch (RuntimeException e) {
          t.append("caught ");
        }
        if ((k & 3) == 1) throw new E2(920);
      } finally {
        t.append("f ");
      }
    }
    return k;
  }

  // The protected code ends in a throw; the first catch jumps to the code
  // after the statement.
  static int throwsAlways(int i) {
    int k = i;
    try {
      try {
        if (i > 2) throw new ArithmeticException();
        throw new IllegalStateException();
      } catch (ArithmeticException e) {
        k += 10;
      } catch (IllegalStateException e) {
        k += 20;
      }
      if (k == 1 || k == 13) throw new E2(k);
      k *= 2;
    } finally {
      t.append("g ");
    }
    return k;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 6; i++) {
      t.setLength(0);
      String r;
      try {
        r = "= " + breakOrFall(i);
      } catch (E2 e) {
        r = "E2 " + e.v;
      }
      String s;
      try {
        s = "= " + throwsAlways(i);
      } catch (E2 e) {
        s = "E2 " + e.v;
      }
      System.out.println(i + ": " + t + r + " " + s);
    }
  }
}
