// Found by tools/randjava: seed 991029 (--small), features all, option set NOOPTIMIZE+.
// A static array's element that the x87 adds from memory beside a long
// multiplied as a double: the element's address register, read where the
// sum is, was taken by the long's conversion through EDX:EAX, which the
// selector evaluates first.
// natcomp (before the fix): internal failure, ASSERT(FALSE,59999) at line
// 508 of reg386.cpp (an operand's register held another variable).
public class StaticIntReadBesideLongProduct {
  static int[] s0 = null;

  public static void main(String[] args) {
  }
}

class C0 {
  static long t1 = 0L;

  double vm1() {
    return (Math.max(0.0d, 0.0d) + (StaticIntReadBesideLongProduct.s0[0] + (0.0d * t1)));
  }
}
