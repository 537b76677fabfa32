// Conditionals whose condition the compiler folded ((null) == null), so
// that the arm taken pushes its value and jumps over the dead arms to the
// instruction that uses it.  The code of that value and its use are one
// statement, which begins where the value's code begins: the conditions
// before it jump there.  It began at the use instead, so the jumps landed
// on the conditions again and the method never returned; with a
// conditional of comparisons in an argument the translation failed.
public class ValueAcrossDeadArms {
  static int s0, s7, s8;

  static class C1 {
    long a;
    boolean b;
    C1(long a, boolean b) { this.a = a; this.b = b; }
  }

  static String show(C1 c) { return c == null ? "null" : c.a + ":" + c.b; }

  static C1 objectAfterCondition(int i) {
    return (((s0 == 83 && (new C1(1L, true)) == null) ? (null) == null : (null) == null)
        ? new C1(1L, true)
        : (((s8 >= 29 ? s0 < 71 : s7 < 87) ? (s8 >= 22 && s8 == 109) : (i < 113 ? i >= 65 : s7 >= 83))
            ? ((s0 >= 98 && s0 >= 22) ? new C1(1L, true) : (s0 < 18 ? null : null))
            : new C1(1L, true)));
  }

  static C1 shortObject(int i) {
    return (((s0 == 83 && (new C1(1L, true)) == null) ? (null) == null : (null) == null)
        ? new C1(i, true) : (s8 >= 29 ? null : new C1(2L, false)));
  }

  static C1 conditionInArgument(int i) {
    return new C1(34L, ((null == null ? i != 50 : s7 == 59) ? i < 27 : s8 != 56));
  }

  static int intAfterCondition(int i) {
    return ((s0 > i || s7 == 13) ? (null) == null : (null) == null) ? i * 3 + s8 : -i;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 8; i++) {
      s0 = i % 3 == 0 ? 83 : i * 7;
      s7 = i * 13;
      s8 = i < 4 ? 126 : i * 30;
      System.out.println(i + " " + show(objectAfterCondition(i)) + " " + show(shortObject(i)) + " "
          + show(conditionInArgument(i * 10)) + " " + intAfterCondition(i));
    }
  }
}
