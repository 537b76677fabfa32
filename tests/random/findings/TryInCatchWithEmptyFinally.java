// Found by tools/randjava (seed 994606, --small), option set default.
// Reduced by hand from 297 lines; the difference: natc never ended.
// A try statement in a catch of a statement with an empty finally, inside
// another statement with a finally: the inner statement's exit leads to
// the catch's exit label, which was lowered twice (once as where the inner
// statement goes on, once as the catch's end), and the tree's statement
// chain became a cycle.
public class TryInCatchWithEmptyFinally {
  static int t1;

  static void f() {
    t1 += 2;
  }

  static void seg1() throws Exception {
    try {
      try {
        f();
      } catch (RuntimeException x5) {
      } catch (Throwable x6) {
        try {
          f();
        } catch (RuntimeException x7) {
        }
      } finally {
        int i5 = 0;
      }
    } finally {
      t1 |= ((t1 <= 31) ? ((short) -32768) : ((short) 4095));
    }
  }

  public static void main(String[] args) throws Exception {
    seg1();
    System.out.println(t1);
  }
}
