// Found by tools/randjava: seed 994246 (--small), features all, option set default.
// Reduced from 443 lines in 354 tests (347s); the difference: output.
// java (status 0):    seg1 0 -1
// natcomp (status 0): seg1 0 65535
// A static int incremented, narrowed to a char and passed as a double:
// the char shared the register of the incremented int, and its conversion
// to a double extended that register in place before the int was stored
// back, which stored 65535 for -1.
public class NarrowedIncrementStoredAfterFloatUse {
  static long ck;

  static void mixd(double d) {
  }

  static int s2 = (-2);

  static I0 s4 = new C0();

  static void seg1() throws Exception {
    float v14 = ((float) (0L / s4.im0()));
  }

  static long state() {
    long h = 0;
    h = h * 31 + s2;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg1();
    } catch (Throwable t) {
    }
    System.out.println("seg1 " + ck + " " + state());
  }
}

interface I0 {
  int im0() throws Exception;
}

interface I1 {}

class C0 implements I0, I1 {
  public int im0() {
    NarrowedIncrementStoredAfterFloatUse.mixd(((double) ((char) (++NarrowedIncrementStoredAfterFloatUse.s2))));
    return 0;
  }
}
