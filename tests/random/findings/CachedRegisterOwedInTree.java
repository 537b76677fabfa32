// Found by tools/randjava (seed 10247 at full size), option set GENFRAME+.
// A compound shift of an array element whose row reference was still in a
// register from its null check: the register was not counted as owed to
// that variable in the statement, a temporary took it, and the variable's
// leaf was then handed the temporary's register (internal failure).
public class CachedRegisterOwedInTree {
  static void mix(long v) {
  }

  static int code(Throwable t) {
    return 9;
  }

  static int s0 = 0;

  static int s1 = 0;

  static int[][] s4 = null;

  static void seg0() throws Exception {
    C0 v22 = null;
    switch (s1) {
      case 883056715:
        s4[(0 & 0x7fffffff) % s4.length][s0] >>>= 0;
      case (-1169020746):
        try {
          String v26 = (v22.f2 + 0);
        } catch (NullPointerException x31) {
        } catch (ClassCastException x32) {
        } catch (ArithmeticException x33) {
          mix(code(x33));
        }
    }
  }

  public static void main(String[] args) {
  }
}

class C0 {
  String f2;
}
