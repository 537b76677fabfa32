// Found by tools/randjava (seed 10510 at full size), every option set.
// s2 += (p == 1 ? s2 : s2++) on a static short: the old value of s2, read
// before the conditional, was read again after the arm's increment: the
// mark of side effects stopped at the pair of the conditional's arms, so
// the sum did not capture its left operand where it was read.
public class ShortCompoundWithIncrementInConditionalArm {
  static short s2 = 3;
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static void vm1(int p6) {
    s2 += ((p6 == 1) ? s2 : (s2++));
    mix(s2);
  }

  public static void main(String[] args) {
    vm1(128);
    vm1(1);
    vm1(0);
    System.out.println("seg0 " + ck + " " + s2);
  }
}
