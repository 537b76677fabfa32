// A finally nested in another finally, whose code jumps to its own end (an
// if without else as its last statement): the jump went to the end of the
// outer finally instead, skipping the rest of the outer finally's code and
// the rethrow of the exception pending in it, so the method went on
// normally.
public class NestedFinallyEndKeepsException {
  static int t1 = -129;
  static int f = 5;

  static void thr() {
    if (t1 < 0) throw new IllegalStateException();
  }

  static void nested() {
    try {
      f++;
    } finally {
      try {
        thr();
      } finally {
        if (t1 == 2) f = 0;
      }
    }
    f += 1000;
  }

  static void nestedWithCatches() {
    try {
      f++;
    } catch (ArithmeticException e) {
      f--;
    } finally {
      try {
        try {
          thr();
        } finally {
          f += 100;
          if ((t1 & 3) == 2) throw new IllegalArgumentException();
        }
      } finally {
        f += 10;
      }
    }
    f += 1000;
  }

  static int deeper(int k) {
    try {
      f += k;
    } finally {
      try {
        f *= 2;
      } finally {
        try {
          thr();
        } finally {
          if (k == 3) f -= 1;
        }
        f += 7;
      }
    }
    return f;
  }

  public static void main(String[] args) {
    for (int round = 0; round < 2; round++) {
      try {
        nested();
        System.out.println("nested returned " + f);
      } catch (RuntimeException e) {
        System.out.println("nested threw " + f);
      }
      try {
        nestedWithCatches();
        System.out.println("nestedWithCatches returned " + f);
      } catch (RuntimeException e) {
        System.out.println("nestedWithCatches threw " + f);
      }
      try {
        System.out.println("deeper returned " + deeper(3));
      } catch (RuntimeException e) {
        System.out.println("deeper threw " + f);
      }
      t1 = 2;
    }
  }
}
