// A try statement inside a catch of a try statement with an empty finally,
// all inside another try statement with a finally: the inner statement's
// exit leads to the end of the catch, through both finally calls.
public class TryInCatchInNestedFinally {
  static int t1;
  static long acc;

  static void f(int k) {
    acc = acc * 31 + k;
    if (k == 1) throw new IllegalStateException();
    if (k == 2) throw new Error("e");
    if (k == 3) throw new ArrayIndexOutOfBoundsException();
  }

  static void seg(int a, int b) throws Exception {
    try {
      try {
        f(a);
      } catch (RuntimeException x5) {
        acc += 5;
      } catch (Throwable x6) {
        try {
          f(b);
        } catch (RuntimeException x7) {
          acc += 7;
        }
      } finally {
        int i5 = 0;
      }
    } finally {
      t1 |= ((t1 <= 31) ? ((short) -32768) : ((short) 4095));
    }
  }

  static int value(int a, int b) {
    int r = 0;
    try {
      try {
        f(a);
        r = 1;
      } catch (RuntimeException x5) {
        r = 2;
      } catch (Throwable x6) {
        try {
          f(b);
          r = 3;
        } catch (RuntimeException x7) {
          r = 4;
        }
      } finally {
        int i5 = 0;
      }
    } finally {
      t1 += 3;
    }
    return r;
  }

  public static void main(String[] args) {
    for (int a = 0; a <= 3; a++) {
      for (int b = 0; b <= 3; b++) {
        t1 = a - b;
        acc = 0;
        String out;
        try {
          seg(a, b);
          out = "ok";
        } catch (Throwable e) {
          out = e.getClass().getName();
        }
        int v = -1;
        try {
          v = value(a, b);
        } catch (Error e) {
          v = -2;
        }
        System.out.println(a + " " + b + " " + out + " " + t1 + " " + acc + " " + v);
      }
    }
  }
}
