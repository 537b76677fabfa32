// Found by tools/randjava: seed 9610, features all, option set NOOPTIMIZE+.
// Reduced from 985 lines in 610 tests (237s); the difference: natc-internal.
// A conditional's arm builds an object whose constructor argument is a
// conditional nested in another condition (two conditional jumps in a
// row): its arms met in a temporary, and the values below them (the new
// object and a long) were saved at the join.  The translation stopped at
// the outer join; once past it, the jump to the arm landed before the
// arm's first saved value.
public class NestedCondArgBelowNewObject {
  static void mixz(boolean b) {
    System.out.println(b);
  }

  static short s4 = ((short) 0);

  static int s5 = 0;

  static boolean m3(C1 p26) {
    return p26.b;
  }

  static void seg0() throws Exception {
    mixz(((s4 >= ((short) 0)) ? false : m3(new C1(0L, ((s5 != 0) ? (s4 == ((short) 0)) : false)))));
  }

  public static void main(String[] args) throws Exception {
    for (int i = -1; i <= 1; i++) {
      for (int j = 0; j <= 1; j++) {
        s4 = (short) i;
        s5 = j;
        seg0();
      }
    }
  }

  static class C1 {
    boolean b;

    C1(long p11, boolean p12) {
      b = !p12 ^ (p11 != 0);
    }
  }
}
