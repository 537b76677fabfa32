// Conditions that the compiler folded so that one arm of theirs is left.
// `(x || true)` compiles to a test of x whose jump lands on the next
// instruction: the test is only evaluated, after the values pushed before
// it (they were read, or computed by calls, after it) and without arms of
// its own (a conditional around it took it for its own condition and the
// translation failed).  `(null == null ? a : b)` leaves b's code dead: its
// empty stack fell into the join of the conditional around it instead of
// the stack that the condition brought there (the other arm's value was
// lost: the method returned the same arm whatever the condition), and
// a condition whose other arm is dead stayed open, so the join after it
// failed to translate.
public class ConditionsOfOneLiveArm {
  static int s0, s7, s8, n;
  static StringBuffer log = new StringBuffer();

  static class C1 {
    long a;
    boolean b;
    C1(long a, boolean b) { this.a = a; this.b = b; }
  }

  static final C1 g = new C1(5L, false);

  static String show(C1 c) { return c == null ? "null" : c.a + ":" + c.b; }

  static boolean fb(int i) { return i % 3 == 1; }
  static long mx(long a, long b) { return a > b ? a : b * 2; }
  static long m(long a, boolean b) { return b ? a + 1 : a - 5; }
  static long next() { log.append('n'); return ++n; }
  static boolean side(int i) { log.append('s'); n += 10; return (i & 1) == 0; }
  static long pair(long a, long b) { return a * 1000 + b; }

  // The test only evaluated, after the values pushed before it.
  static long readBeforeTest(int i) { return next() * 100 + (((side(i) && (null) == null) || true) ? n : -1); }
  static C1 objectBeforeTest(int i) { return new C1(next(), (side(i) && (null) == null) || true); }
  static long fieldBeforeTest(int i) { return pair(n, (side(i) && (null) == null) || (true && true) ? 1L : 2L); }
  static long callBeforeTest(int i) { return pair(next(), ((side(i) || (null) == null) ? n : 5L)); }

  // The test in an arm of a conditional around it.
  static C1 testInArm(int i) { return fb(i) ? g : new C1(62L, ((fb(i) && (null) == null) || (true && true))); }
  static C1 testInBothArms(int i) {
    return fb(i) ? new C1(88L, (true || i < 105)) : new C1(62L, ((fb(i) && (null) == null) || (true && true)));
  }
  static C1 testInHandledArm(int i) {
    try {
      return ((new C1(mx(44L, i), !(true)) == null)
          ? new C1((((i & 1) == 0 || true) ? 8L : s0), ((g == null) || (1.0f > 432.8f)))
          : new C1(i, s7 > 114));
    } catch (RuntimeException e) {
      return null;
    }
  }

  // A condition whose other arm is dead, in an arm.
  static C1 orTrueInArm(int i) { return (s8 < 38 ? null : new C1(5L, (s7 == 54 || (null) == null))); }
  static C1 orTrueInBothArms(int i) {
    return (s8 < 38 ? new C1(mx(74L, s7), (new C1(1L, true) == null)) : new C1(s0, (s7 == 54 || (null) == null)));
  }

  // The stack that the condition brought, not the dead arm's, at the join.
  static C1 liveArmAfterDeadArm(int i) {
    return new C1((s8 == 25 ? (((null) == null ? (null) == null : i != 9) ? (long) i : 63L) : 5L), false);
  }
  static C1 deadArmBeforeCall(int i) {
    return new C1((fb(i) ? (!(s0 != 60) ? (fb(i) ? (long) s0 : (long) s7) : 34L)
        : (!((null) == null) ? (long) s7 : mx((long) i, (long) s0))), (null) == null);
  }
  static long deadArmsInCalls(int i) {
    return mx(m(74L, ((new C1(1L, true) == null) ? !(false) : ((null) == null || i == 21))),
        ((1.0f > 432.8f) ? mx((false ? (long) i : 19L), m((long) i, s8 < 32))
            : ((1.0f > 432.8f) ? (true ? (long) s7 : (long) i) : m(4L, (null) == null))));
  }

  public static void main(String[] args) {
    for (int i = 0; i < 6; i++) {
      s0 = i % 3 == 0 ? 60 : i * 7;
      s7 = 54 * (i & 1);
      s8 = i < 2 ? 126 : (i < 4 ? 25 : 30);
      log.setLength(0);
      System.out.println(i + " " + readBeforeTest(i) + " " + show(objectBeforeTest(i)) + " " + fieldBeforeTest(i) + " "
          + callBeforeTest(i) + " " + log);
      System.out.println(i + " " + show(testInArm(i)) + " " + show(testInBothArms(i)) + " " + show(testInHandledArm(i)) + " "
          + show(orTrueInArm(i)) + " " + show(orTrueInBothArms(i)));
      System.out.println(i + " " + show(liveArmAfterDeadArm(i)) + " " + show(deadArmBeforeCall(i)) + " "
          + deadArmsInCalls(i));
    }
  }
}
