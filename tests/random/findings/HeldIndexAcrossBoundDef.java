// Found by tools/randjava: seed 500011, features all, option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// With the checks off, an element of an int array compared with a double:
// the registers of the element's address stay held from where the load
// stands to its use, and one of them was chosen without regard to the
// variable bound to it and defined in between (the fault of
// HeldBaseAcrossBoundDef).
// natcomp (before the fix): internal failure, ASSERT(FALSE,59999) at line
// 462 of reg386.cpp.
public class HeldIndexAcrossBoundDef {
  static int mixed;

  static void mix(long v) {
    mixed = mixed * 31 + (int) v;
  }

  static int code(Throwable t) {
    return 9;
  }

  static C1 s0 = new C1();

  static int[] s1 = { 3, 4 };

  static void seg1() throws Exception {
    try {
      s1[0] %= 5;
    } catch (ArrayIndexOutOfBoundsException x27) {
      try {
        C1.t0 = false;
      } catch (NegativeArraySizeException x28) {
        C1.t0 = ((0.5d != s1[(0 & 0x7fffffff) % s1.length]) != (s0.f3 = C1.t0));
      } finally {
      }
    } catch (IndexOutOfBoundsException x29) {
    } catch (RuntimeException x30) {
      mix(code(x30));
    }
  }

  public static void main(String[] args) throws Exception {
    seg1();
    s1 = null;
    seg1();
    System.out.println(mixed + " " + C1.t0 + " " + s0.f3);
  }
}

class C1 {
  static boolean t0 = false;

  boolean f3;
}
