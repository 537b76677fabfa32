// Found by tools/randjava: seed 994223 (--small), features all, option set NOOPTIMIZE+.
// Reduced from 584 lines in 456 tests (875s); the difference: output.
// java (status 0):    seg0 -1 0
// natcomp (status 0): seg0 65535 0
// The conditional's arms are a char (a compound assignment of a char
// element) and a short; its value, held while the array argument is
// built, took the char arm's kind, and the short -1 read back as 65535.
public class CharShortConditionalHeld {
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static int s1 = 0;

  static short s3 = ((short) -1);

  static int m1(int p17, int[] p20) {
    return p17;
  }

  static void seg0() throws Exception {
    new C1().vm2();
  }

  static long state() {
    long h = 0;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg0();
    } catch (Throwable t) {
    }
    System.out.println("seg0 " + ck + " " + state());
  }
}

class C1 {
  char[] f2;

  boolean vm2() {
    CharShortConditionalHeld.mix(CharShortConditionalHeld.m1(((!(CharShortConditionalHeld.s3 != ((short) 0))) ? ((int) (this.f2[(((short) 0) & 0x7fffffff) % this.f2.length] /= 0)) : ((int) CharShortConditionalHeld.s3)), new int[] {0, 0, 0, CharShortConditionalHeld.s1}));
    return false;
  }
}
