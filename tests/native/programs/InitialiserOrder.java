// Array initialisers inside expressions are evaluated in their place: the
// operands and arguments to their left (calls, loads of variables and
// fields the elements change) come first, the elements in order, then what
// follows.  Initialisers as arguments, nested ones, in concatenations and
// String.valueOf(char[]), stored into arrays, with long, double and
// reference elements, and with elements that assign locals and fields.
public class InitialiserOrder {
  static StringBuffer log = new StringBuffer();
  static int counter;
  int field;

  static int n(int v) {
    log.append(v).append(' ');
    counter += 10;
    return v;
  }

  static String flush() {
    String r = log.toString();
    log.setLength(0);
    return r;
  }

  static int sum(int a, int[] b, int c) {
    int s = a + c;
    for (int i = 0; i < b.length; i++) s = s * 10 + b[i];
    return s;
  }

  static int deep(int[][] m) {
    int s = 0;
    for (int i = 0; i < m.length; i++)
      for (int j = 0; j < m[i].length; j++) s = s * 10 + m[i][j];
    return s;
  }

  static String cat(Object[] os) {
    String r = "";
    for (int i = 0; i < os.length; i++) r += os[i] + ",";
    return r;
  }

  static long wide(long a, long[] b, double[] c) {
    long s = a;
    for (int i = 0; i < b.length; i++) s = s * 10 + b[i];
    for (int i = 0; i < c.length; i++) s = s * 10 + (long) c[i];
    return s;
  }

  public static void main(String[] args) {
    System.out.println(sum(n(1), new int[] {n(2), n(3)}, n(4)) + " " + flush());
    System.out.println(deep(new int[][] {{n(1), n(2)}, {n(3)}, {}}) + n(4) + " " + flush());
    System.out.println(n(5) + deep(new int[][] {{n(6)}, new int[] {n(7), 8}}) + " " + flush());
    System.out.println(cat(new Object[] {"a" + n(1), new Integer(n(2)), new int[] {n(3)}.length + ""}) + n(4) + " "
                       + flush());
    System.out.println(wide(n(1), new long[] {n(2), 3L}, new double[] {n(4), 0.5}) + " " + flush());

    counter = 0;
    System.out.println(sum(counter, new int[] {counter, n(1), counter}, counter) + " " + flush());
    counter = 0;
    System.out.println(sum(n(1), new int[] {counter}, counter) + " " + flush());
    int i = 1;
    System.out.println(sum(i, new int[] {i = 5, i}, i) + " " + i);
    InitialiserOrder o = new InitialiserOrder();
    o.field = 2;
    System.out.println(sum(o.field, new int[] {o.field = 7, o.field++}, o.field) + " " + o.field);

    int[][] grid = new int[2][];
    grid[n(0)] = new int[] {n(1), n(2)};
    grid[n(1)] = new int[] {grid[0][1] + n(3)};
    System.out.println(grid[0][0] + " " + grid[0][1] + " " + grid[1][0] + " " + flush());
    String s = String.valueOf(n(4)) + String.valueOf(new char[] {(char) n(72), 'i'}) + n(9)
               + String.valueOf(new char[] {(char) n(33)});
    System.out.println(s + " " + flush());
    long[] ls = {n(1), 2L, n(3)};
    System.out.println(ls[0] + ls[1] + ls[2] + " " + flush());
    StringBuffer b = new StringBuffer();
    b.append(n(1)).append(new char[] {(char) ('a' + n(2))}).append(n(3));
    System.out.println(b + " " + flush());
  }
}
