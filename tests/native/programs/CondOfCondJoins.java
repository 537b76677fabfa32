// Conditionals whose condition is a conditional with a constant arm
// ((a ? true : b) ? x : y): the compiler makes jumps alone of the inner one,
// and one of them lands on the outer conditional's first arm.  Values already
// on the operand stack (earlier arguments, an array and index, a string being
// built) wait below while the conditions jump, and keep their order.
public class CondOfCondJoins {
  static int calls;
  static StringBuffer log = new StringBuffer();
  int field;
  static long[] longs = new long[4];

  static int g(int v) {
    log.append('g').append(v);
    return v;
  }

  static long gl(long v) {
    log.append('L');
    return v;
  }

  static boolean t(boolean v) {
    log.append(v ? 'T' : 'F');
    return v;
  }

  static int h() {
    log.append('h');
    return ++calls;
  }

  static int two(int a, int b) { return a * 100 + b; }

  static long mixed(long a, int b, double d) { return a * 10 + b + (long) d; }

  static int orTrue(boolean a, boolean b) { return (a ? true : b) ? 1 : 2; }

  static int andFalse(boolean a, boolean b) { return (a ? b : false) ? 3 : 4; }

  static int notFirst(boolean a, boolean b) { return (a ? false : b) ? 5 : 6; }

  static int inIf(boolean a, boolean b) {
    if (a ? true : b) return 7;
    return 8;
  }

  static int argBelow(boolean a, boolean b) { return two(g(4), (a ? true : b) ? 1 : 2); }

  static int callsInArms(boolean a, int y, int z) { return two(g(5), (t(a) ? y >= 0 : z >= 0) ? h() : 0); }

  static long wideBelow(boolean a, boolean b) { return mixed(gl(3L), (t(a) ? true : t(b)) ? 1 : 2, 0.5); }

  static int deeper(boolean a, boolean b, boolean c) {
    return two(g(6), ((a ? true : b) ? c : !c) ? 9 : 10);
  }

  static String built(boolean a, boolean b) { return "v" + g(7) + ((a ? true : b) ? 'y' : 'n'); }

  static void stored(boolean a, boolean b, int i) { longs[i] = (t(a) ? true : b) ? 100L + i : -i; }

  void fieldStored(boolean a, boolean b) { field = (a ? true : t(b)) ? g(11) : g(12); }

  // The inner conditional as an arm of an outer one, and as the condition
  // of one arm of an outer condition.
  static int inOuterArm(boolean c, boolean a, boolean b) { return two(g(1), c ? ((a ? true : t(b)) ? 1 : 2) : 3); }

  static int inOuterElse(boolean c, boolean a, boolean b) { return two(g(2), c ? 3 : ((t(a) ? true : b) ? 1 : 2)); }

  static int inOuterCondition(boolean c, boolean a, boolean b, int y) {
    return two(g(3), (c ? (a ? y > 0 : b) : (t(b) ? true : a)) ? 7 : 8);
  }

  static int bothArguments(boolean a, boolean b) { return two((a ? true : b) ? g(4) : g(5), (t(b) ? true : a) ? 1 : 2); }

  static int inLoop(boolean a, boolean b, int n) {
    int s = 0;
    for (int i = 0; i < n; i++) s += two(i, (a ? true : (b ^ (i & 1) == 0)) ? i : -i);
    return s;
  }

  // A goto to the false arm that carries no value of its own: the arm
  // pushes it where the goto lands.
  static boolean andOfInner(int s, int i, boolean c, int u) {
    return ((s != 41) ? ((i < -34) ? false : c) : (u >= 255)) && (s < 17);
  }

  static int argAndOfInner(int s, int i, boolean c, int u) {
    return two(g(8), (((s != 41) ? ((i < -34) ? false : c) : (u >= 255)) && (s < 17)) ? 1 : 0);
  }

  public static void main(String[] args) {
    boolean[] tf = {false, true};
    CondOfCondJoins o = new CondOfCondJoins();
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        boolean a = tf[i], b = tf[j];
        log.setLength(0);
        StringBuffer r = new StringBuffer();
        r.append(orTrue(a, b)).append(' ').append(andFalse(a, b)).append(' ').append(notFirst(a, b));
        r.append(' ').append(inIf(a, b)).append(' ').append(argBelow(a, b));
        r.append(' ').append(callsInArms(a, i - 1, j - 1)).append(' ').append(wideBelow(a, b));
        for (int k = 0; k < 2; k++) r.append(' ').append(deeper(a, b, tf[k]));
        r.append(' ').append(built(a, b));
        stored(a, b, i * 2 + j);
        o.fieldStored(a, b);
        r.append(' ').append(o.field);
        System.out.println(r.toString() + " [" + log.toString() + "]");
      }
    for (int i = 0; i < 8; i++) {
      boolean c = (i & 4) != 0, a = (i & 2) != 0, b = (i & 1) != 0;
      log.setLength(0);
      String r = inOuterArm(c, a, b) + " " + inOuterElse(c, a, b) + " " + inOuterCondition(c, a, b, i - 4) + " " +
                 bothArguments(a, b) + " " + inLoop(a, b, i);
      System.out.println(r + " [" + log.toString() + "]");
    }
    int[] vs = {-50, 0, 41, 300};
    StringBuffer ands = new StringBuffer();
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++)
        for (int k = 0; k < 2; k++) {
          ands.append(andOfInner(vs[i], vs[j], k == 0, vs[3 - j]) ? '1' : '0');
          ands.append(argAndOfInner(vs[i], vs[j], k == 1, vs[j]) % 10);
        }
    System.out.println(ands.toString());
    for (int i = 0; i < 4; i++) System.out.print(longs[i] + " ");
    System.out.println("calls " + calls);
  }
}
