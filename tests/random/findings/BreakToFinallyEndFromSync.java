// Found by tools/randjava: seed 9470, features all, option set NOOPTIMIZE+.
// Reduced from 1158 lines in 427 tests (663s); the difference: output.
// java (status 0):    seg4 0 0
// natcomp (status 0): seg4 1 0
// The finally is a jsr subroutine; its switch's first arm is a
// synchronized block followed by break, whose goto leads to the
// subroutine's ret.  natcomp took that ret for the block's release and
// ended the block there, so the arm fell into the next one.
public class BreakToFinallyEndFromSync {
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static Object[] s4 = new Object[((0 & 7) + 1)];

  static void seg2() throws Exception {
    try {
      int i18 = 0;
      while (i18 < 4) {
        i18++;
      }
    } catch (NegativeArraySizeException x48) {
    } finally {
      switch (((char) 0)) {
        default:
          synchronized (s4) {
            char v36 = ((char) 0);
          }
          break;
        case 21930:
          mix((((short) 0) + ((char) 1)));
      }
    }
  }

  static long state() {
    long h = 0;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg2();
    } catch (Throwable t) {
    }
    System.out.println("seg4 " + ck + " " + state());
  }
}
