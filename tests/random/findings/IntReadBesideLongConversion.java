// An int element that the x87 adds straight from memory (fiadd) beside a
// long converted through EDX:EAX: the element's read is made where the sum
// is, after the long's conversion, but the array's register was kept only
// as far as the element's own conversion, so the long took it and the
// selector found it holding another value.
// Found by tools/randjava: seed 991029 (--small), features all, option set NOOPTIMIZE+.
// natcomp (before the fix): internal failure, ASSERT(FALSE,59999) at line
// 508 of reg386.cpp under NOOPTIMIZE+ and the inlining set.
public class IntReadBesideLongConversion {
  static int[] s0 = {3};

  public static void main(String[] args) {
    System.out.println(new Summer().vm1());
    System.out.println(Summer.sum(new int[] {4, 5}, 1L << 40));
  }
}

class Summer {
  static long t1 = 7L;

  double vm1() {
    return (Math.max(0.5d, 0.25d) + (IntReadBesideLongConversion.s0[0] + (2.0d * t1)));
  }

  static double g() {
    return 1.5d;
  }

  static double sum(int[] q, long y) {
    return g() + (q[1] + (double) y);
  }
}
