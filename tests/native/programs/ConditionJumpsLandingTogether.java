// A conditional whose condition is itself a conditional of comparisons,
// compiled to jumps only: two of the condition's jumps land on the start
// of its second arm with the same values on the operand stack (longs and
// objects under construction below them).  The second jump joins the
// first there; left waiting, it took the arm's values for its own, and
// the value of the call around the conditional was lost (the other arm's
// value returned) or the translation failed.
public class ConditionJumpsLandingTogether {
  static int s0, s7, s8;

  static class C1 {
    long a;
    boolean b;
    C1(long a, boolean b) { this.a = a; this.b = b; }
  }

  static boolean m(long x, boolean b) { return (x & 1) == 0 ^ b; }
  static long mx(long x, boolean b) { return x * 5 + (b ? 3 : 1); }
  static String show(C1 c) { return c == null ? "null" : c.a + ":" + c.b; }

  static long call(int i) { return s7 < 87 ? 0L : mx(1L, m(47L, ((s0 >= 49 ? i < 9 : s8 == 89) ? s8 != 79 : s7 != 128))); }
  static long direct(int i) {
    return s7 < 87 ? 0L : mx(1L, ((s0 >= 49 ? i < 9 : s8 == 89) ? s8 != 79 : (s0 >= 83 ? i != 76 : s7 != 128)));
  }
  static C1 object(boolean t) { return t ? null : new C1(0L, ((s7 == 4 ? s0 >= 54 : s8 == 24) ? s0 >= 113 : s7 == 130)); }
  static Object both(int i) {
    return s0 > 20 ? (Object) new C1(15L, ((s7 >= 34 ? s8 < 30 : i >= 59) && s7 == 105))
                   : new C1(2L, ((s7 == 4 ? s0 >= 54 : s8 == 24) ? s0 >= 3 : s7 == 130));
  }

  public static void main(String[] args) {
    for (int i = 0; i < 10; i++) {
      s0 = i % 3 == 0 ? 3 : i * 7;
      s7 = i * 13;
      s8 = i < 4 ? 126 : i * 30;
      if (i == 8) s8 = 24;
      if (i == 9) { s7 = 4; s0 = 120; }
      System.out.println(i + " " + call(i) + " " + direct(i) + " " + show(object((i & 1) == 0)) + " "
                         + show(object(false)) + " " + show((C1) both(i)));
    }
  }
}
