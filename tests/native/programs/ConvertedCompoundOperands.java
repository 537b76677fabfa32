// Compound assignments whose operand is wider than the variable (a[i] -= d
// with an int element and a double d, o.f += 3L): the element or field is
// converted, combined and converted back, and the array, index or object
// before it is evaluated exactly once, before the operand, as with any
// compound assignment.
public class ConvertedCompoundOperands {
  static int calls;
  static StringBuffer log = new StringBuffer();
  static int[] ints = new int[3];
  static int[][] grid = new int[2][3];
  static long[] longs = new long[3];
  static float[] floats = new float[3];
  static char[] chars = new char[3];
  static double d = 1.5;
  static long l = 3;

  int f;
  float g;
  byte b;
  static ConvertedCompoundOperands one = new ConvertedCompoundOperands();

  static int index() {
    calls++;
    return 1;
  }

  static int[] array() {
    calls++;
    return ints;
  }

  static ConvertedCompoundOperands object() {
    calls++;
    return one;
  }

  // Replaces the array the statement started from: the store still goes
  // to the old one.
  static double swap() {
    ints = new int[3];
    return 2.5;
  }

  static void show(String what) {
    log.append(what).append(": calls ").append(calls).append(" ints ").append(ints[0]).append(ints[1]).append(ints[2])
        .append(" grid ").append(grid[0][1]).append(" longs ").append(longs[1]).append(" floats ").append(floats[1])
        .append(" chars ").append((int) chars[1]).append(" f ").append(one.f).append(" g ").append(one.g)
        .append(" b ").append(one.b).append('\n');
    calls = 0;
  }

  public static void main(String[] args) {
    ints[index()] -= d;
    show("int element, double");
    grid[0][index()] -= Math.abs(d);
    show("row element, double");
    ints[index()] += l;
    show("int element, long");
    grid[0][index()] *= 2.5f;
    show("row element, float");
    longs[index()] *= 2.5;
    show("long element, double");
    floats[index()] += d;
    show("float element, double");
    chars[index()] += 70000L;
    show("char element, long");
    array()[1] -= d;
    show("array by call");
    int[] before = ints;
    ints[1] += swap();
    log.append("old array ").append(before[1]).append(" new array ").append(ints[1]).append('\n');
    int i = 0;
    floats[i++] += d;
    log.append("post-increment index ").append(i).append(' ').append(floats[0]).append('\n');
    int v = (ints[index()] -= d) * 10;
    show("as a value " + v);
    object().f -= d;
    show("field, double");
    object().g += d;
    show("float field, double");
    object().f += 3L;
    show("field, long");
    object().b += 200.75;
    show("byte field, double");
    grid[index() - 1][index()] += 1;
    show("two index calls");
    System.out.print(log);
  }
}
