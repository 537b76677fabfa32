// Conditionals whose condition the compiler folded ((null) == null), so
// that the arms taken push their values and jump over the dead arms to the
// instruction that uses them.  The last of those arms is the one that
// falls in there, as the last arm does when no arm is dead: the code of
// its value and the use are one statement, which begins where the value's
// code begins, and the conditions before it jump there.  The dead code's
// empty stack fell in instead: the statement began at the use, so the
// jumps landed on the conditions again and the method never returned; two
// live arms' values were not joined (one of them was returned whatever the
// condition); with conditionals of comparisons in an argument the
// translation failed.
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

  static boolean m(long x, boolean b) { return (x & 1) == 0 ^ b; }

  static boolean twoLiveArms(int i) { return (((null) == null ? (null) == null : (s0 < 95)) ? (s7 == 15) : s8 == 64); }

  static boolean twoLiveArmsInCall(int i) {
    return m(25L, (((null) == null ? (null) == null : (s0 < 95 ? i >= 55 : s0 == 53))
        ? ((s8 != 57 ? i != 35 : s0 != 73) ? (s8 != 77 ? s7 == 15 : s7 == 112) : (s8 >= 116 ? s0 >= 87 : i != 42))
        : s8 == 64));
  }

  static C1 conditionsInArgument(int i) {
    return new C1(50L, (((null) == null ? (i < 21 ? s0 < 42 : s8 == 17) : i == 111)
        ? (m(34L, s0 == 35) && (s8 < 19 ? s8 >= 103 : i < 88)) : m(7L, (null) == null)));
  }

  static C1 nestedConditionsInArgument(int i) {
    return new C1(30L, (((null) == null ? (i == 47 ? i != 55 : i == 53) : m(21L, i < 92))
        ? ((s7 < 55 ? s0 < 127 : s0 >= 116) ? (s8 < 69 ? i < 108 : s8 >= 63) : s0 < 81) : i != 118));
  }

  static long longAfterDeadArm(int i) {
    return (s8 != 115 ? 5L : m(6L, ((null) == null && ((null) == null ? (s8 == 60 ? s7 == 91 : i != 99) : (s7 == 29 && s8 == 56)))) ? 7L : 9L);
  }

  public static void main(String[] args) {
    for (int i = 0; i < 8; i++) {
      s0 = i % 3 == 0 ? 83 : i * 7;
      s7 = i * 13;
      s8 = i < 4 ? 126 : i * 30;
      System.out.println(i + " " + show(objectAfterCondition(i)) + " " + show(shortObject(i)) + " "
          + show(conditionInArgument(i * 10)) + " " + intAfterCondition(i));
      System.out.println(i + " " + twoLiveArms(i) + " " + twoLiveArmsInCall(i) + " " + show(conditionsInArgument(i * 9))
          + " " + show(nestedConditionsInArgument(i * 16)) + " " + longAfterDeadArm(i));
      s7 = 15 * (i & 1);
      s8 = i < 2 ? 115 : 60;
      System.out.println(i + " " + twoLiveArms(i) + " " + twoLiveArmsInCall(i) + " " + longAfterDeadArm(i));
    }
  }
}
