// Found by tools/randjava (seed 10370 at full size), option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// An element of a boolean row tested, the row and the element picked by
// remainders, in a method with a long parameter (EAX and EDX kept for it):
// the byte registers left, ECX and EBX, held folded values whose owners
// are addresses used in place, and the allocator ended the compilation
// with fault #951 instead of computing one of them into its address.
public class BooleanRowElementTestedBesideLongParameter {
  static void mix(long v) {
  }

  static C1 s0 = null;

  static int s2 = 0;

  static C0 m2(boolean p18, boolean p19) {
    return null;
  }

  static void m1(long p14, int p16) {
    if (C1.t0[(0 & 0x7fffffff) % C1.t0.length][(0 & 0x7fffffff) % C1.t0[(0 & 0x7fffffff) % C1.t0.length].length]) {
    } else {
      if (((p16 & 7) == 1)) return;
    }
    try {
      System.arraycopy(C1.t0, ((char) 0), C1.t0, 0, 0);
    } catch (IndexOutOfBoundsException x34) {
    } catch (ArithmeticException x39) {
    } catch (NegativeArraySizeException x41) {
      try {
        p16 = 0;
      } catch (NegativeArraySizeException x42) {
        m2(C1.t0[(0 & 0x7fffffff) % C1.t0.length][0], ((s0.f3 == 0) || (s2 == 0)));
      } catch (ClassCastException x43) {
      } finally {
        mix(K0.get(0));
      }
      int i18 = 0;
    }
    p14 |= ((byte) 0);
  }

  public static void main(String[] args) {
  }

  static abstract class C0 {}

  static class C1 {
    volatile static boolean[][] t0 = null;

    int f3 = 0;
}

  static class K0 {
    static int v = 0;

    static int get(int a) {
      return v ^ a;
    }
}
}
