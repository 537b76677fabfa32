// A conditional whose arm makes an object (or calls) with a conditional of
// two comparisons as an argument, a long below it on the operand stack:
// the comparisons' values meet in a temporary, the conditional around them
// is then over, and the outer conditional joins the arm's object with its
// other arm.  Each arm of each condition taken in turn.
public class ComparisonConditionalsInArms {
  static class C1 {
    long a;
    boolean b;
    C1(long a, boolean b) { this.a = a; this.b = b; }
    C1(double a, boolean b, int c) { this.a = (long) a + c; this.b = !b; }
  }

  static int s0, s7, s8;

  static String show(C1 c) { return c == null ? "null" : c.a + ":" + c.b; }
  static long mix(long x, boolean b) { return x * 5 + (b ? 3 : 1); }

  static C1 nullFirst(boolean t) { return t ? null : new C1(28L, s7 < 32 ? s0 == 3 : s8 != 126); }
  static C1 nullSecond(boolean t) { return t ? new C1(-1L, s7 >= 32 ? s0 < 3 : s8 == 126) : null; }
  static C1 bothObjects(boolean t) {
    return t ? new C1(s0, s0 > s8 ? s7 != 0 : s8 <= 126) : new C1(2.5, s7 < 32 ? s0 == 3 : s8 != 126, s0);
  }
  static long call(boolean t) { return t ? 7L : mix(40L, s7 < 32 ? s0 != 3 : s8 > 126); }
  static C1 deeper(boolean t, boolean u) {
    return t ? null : u ? new C1(9L, s7 < 32 ? s0 == 3 : s8 != 126) : new C1(s8, s0 == 3 ? s7 > 20 : s8 < 63);
  }
  static boolean inCondition(boolean t) { return (t ? null : new C1(3L, s7 < 32 ? s0 == 3 : s8 != 126)) == null; }

  public static void main(String[] args) {
    for (int i = 0; i < 6; i++) {
      s0 = i % 2 == 0 ? 3 : i;
      s7 = i * 13;
      s8 = i < 3 ? 126 : i * 40;
      for (int k = 0; k < 4; k++) {
        boolean t = (k & 1) != 0, u = (k & 2) != 0;
        System.out.println(i + " " + k + " " + show(nullFirst(t)) + " " + show(nullSecond(t)) + " " + show(bothObjects(t))
                           + " " + call(t) + " " + show(deeper(t, u)) + " " + inCondition(t));
      }
    }
  }
}
