// Conditionals whose condition is itself a conditional choosing between
// comparisons or booleans: the compiler makes jumps alone of them (no
// boolean value is ever on the stack), and the arms' values meet where the
// jumps join.
public class CondOfConds {
  static boolean flag;
  static int calls;

  static boolean t(boolean v) {
    calls++;
    return v;
  }

  static int compares(boolean a, int y, int z) {
    return ((a ? (y >= 0) : (z >= 0)) ? 3 : 1);
  }

  static long widened(boolean a, int y, int z) {
    return ((a ? (y < z) : (z != 0)) ? 30000000000L : -1L);
  }

  static int booleans(boolean a, boolean b, boolean c) {
    return (a ? b : c) ? 7 : 8;
  }

  static int negated(boolean a, int y, int z) {
    return !(a ? y > 2 : z <= -2) ? 5 : 6;
  }

  static int nested(boolean a, boolean b, int y) {
    return (a ? (b ? y > 0 : y < 0) : (y == 0)) ? 11 : 12;
  }

  static int withCalls(boolean a, boolean b, boolean c) {
    return (t(a) ? t(b) : t(c)) ? 1 : 0;
  }

  static String assigned(boolean a, int y, int z) {
    String s = (a ? y >= z : flag) ? "yes" : "no";
    return s + "!";
  }

  static int inIf(boolean a, int y, int z) {
    if (a ? y >= 0 : z >= 0) return 100;
    return 200;
  }

  public static void main(String[] args) {
    boolean[] tf = {true, false};
    int[] ns = {-3, 0, 4};
    StringBuffer b = new StringBuffer();
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 3; j++)
        for (int k = 0; k < 3; k++) {
          boolean a = tf[i];
          int y = ns[j], z = ns[k];
          b.append(compares(a, y, z)).append(' ').append(widened(a, y, z)).append(' ');
          b.append(negated(a, y, z)).append(' ').append(assigned(a, y, z)).append(' ');
          b.append(inIf(a, y, z)).append(' ').append(nested(a, j == 1, y)).append(" | ");
        }
    System.out.println(b.toString());
    for (int i = 0; i < 8; i++) {
      boolean a = (i & 4) != 0, c2 = (i & 2) != 0, c3 = (i & 1) != 0;
      flag = c3;
      System.out.println(i + ": " + booleans(a, c2, c3) + " " + withCalls(a, c2, c3) + " " + assigned(a, i, 3));
    }
    System.out.println("calls " + calls);
  }
}
