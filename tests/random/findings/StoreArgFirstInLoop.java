// An element store used as an argument that the call widens, beside an
// array initialiser, as the first code of a jump's target (the else part
// in a loop): the store's value was dated by the copy that dup_x2 left
// below the store's operands, so the saved argument began after the
// target and the jump landed on the operator before it; the store was
// lost.
// Found by tools/randjava: seed 991025 (--small), features all, option set default.
// Reduced from 571 lines in 532 tests (382s); the difference: output.
// java (status 0):    seg2 0 32
// natcomp (status 0): seg2 0 31
public class StoreArgFirstInLoop {
  static long ck;

  static boolean s1 = false;

  static int[] s2 = new int[1];

  static void seg2() throws Exception {
    for (int i8 = 0, i9 = 5; i8 < i9; i8++, i9--) {
      if (s1) {
        try {
        } catch (ArrayIndexOutOfBoundsException x16) {
        } catch (Throwable x17) {
        } finally {
        }
      } else {
        C0.m0((s2[(i8 & 0x7fffffff) % s2.length] = 1), new long[] {0L, 0L, 0L, i8});
      }
    }
  }

  static long state() {
    long h = 0;
    h = h * 31 + hintA(s2);
    return h;
  }

  public static void main(String[] args) {
    try {
      seg2();
    } catch (Throwable t) {
    }
    System.out.println("seg2 " + ck + " " + state());
  }

  static long hintA(int[] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + a[i];
    return h;
  }
}

class C0 {
  static double m0(double p8, Object p10) {
    return 0.0d;
  }
}
