// System.arraycopy as java's: arrays of every primitive type and of
// references, forward and backward overlapping copies within one array,
// zero-length copies at the ends, and each exception in java's order with
// java's message: null arrays, objects that are no arrays, element types
// that do not match, negative positions and lengths, ranges past either
// end, elements the destination cannot hold (those before stay copied).
interface Shape {}

class Circle implements Shape {
  public String toString() {
    return "circle";
  }
}

class Square implements Shape {
  public String toString() {
    return "square";
  }
}

public class LangArraycopy {
  static int[] ints(int n) {
    int[] a = new int[n];
    for (int i = 0; i < n; i++) a[i] = i + 1;
    return a;
  }

  static String text(int[] a) {
    StringBuffer b = new StringBuffer();
    for (int i = 0; i < a.length; i++) b.append(i == 0 ? "" : ",").append(a[i]);
    return b.toString();
  }

  static String text(Object[] a) {
    StringBuffer b = new StringBuffer();
    for (int i = 0; i < a.length; i++) b.append(i == 0 ? "" : ",").append(a[i]);
    return b.toString();
  }

  static void copy(String what, Object src, int sp, Object dst, int dp, int n) {
    try {
      System.arraycopy(src, sp, dst, dp, n);
      System.out.println(what + ": ok");
    } catch (RuntimeException e) {
      System.out.println(what + ": " + e.getClass().getName() + ": " + e.getMessage());
    }
  }

  public static void main(String[] args) {
    // Every primitive type.
    byte[] b = {1, 2, 3, 4, -5};
    byte[] b2 = new byte[7];
    System.arraycopy(b, 1, b2, 2, 4);
    System.out.println(b2[0] + " " + b2[1] + " " + b2[2] + " " + b2[3] + " " + b2[4] + " " + b2[5] + " " + b2[6]);
    short[] s = {-1, 300, -32768};
    short[] s2 = new short[3];
    System.arraycopy(s, 0, s2, 0, 3);
    System.out.println(s2[0] + " " + s2[1] + " " + s2[2]);
    char[] c = "abcdefgh".toCharArray();
    System.arraycopy(c, 0, c, 3, 5);
    System.out.println(new String(c));
    c = "abcdefgh".toCharArray();
    System.arraycopy(c, 3, c, 0, 5);
    System.out.println(new String(c));
    boolean[] z = {true, false, true, true};
    boolean[] z2 = new boolean[4];
    System.arraycopy(z, 1, z2, 0, 3);
    System.out.println(z2[0] + " " + z2[1] + " " + z2[2] + " " + z2[3]);
    long[] l = {1L << 40, -7, Long.MAX_VALUE, Long.MIN_VALUE};
    System.arraycopy(l, 0, l, 1, 3);
    System.out.println(l[0] + " " + l[1] + " " + l[2] + " " + l[3]);
    float[] f = {0.5f, 1.25f, -3f};
    float[] f2 = new float[3];
    System.arraycopy(f, 1, f2, 1, 2);
    System.out.println(f2[0] + " " + f2[1] + " " + f2[2]);
    double[] d = {0.1, 0.2, 0.3, 0.4};
    System.arraycopy(d, 2, d, 0, 2);
    System.out.println(d[0] + " " + d[1] + " " + d[2] + " " + d[3]);

    // Overlaps of every shift, both directions.
    for (int shift = -4; shift <= 4; shift++) {
      int[] a = ints(8);
      int from = shift < 0 ? -shift : 0, to = shift < 0 ? 0 : shift;
      System.arraycopy(a, from, a, to, 8 - Math.abs(shift));
      System.out.println("shift " + shift + ": " + text(a));
    }

    // References: same type, a wider destination, a checked copy.
    String[] names = {"x", "y", null, "z"};
    Object[] objects = new Object[5];
    System.arraycopy(names, 0, objects, 1, 4);
    System.out.println(text(objects));
    System.arraycopy(objects, 1, objects, 0, 4);
    System.out.println(text(objects));
    Object[] mixed = {"a", "b", new Integer(3), "d"};
    String[] into = new String[4];
    copy("mixed into String[]", mixed, 0, into, 0, 4);
    System.out.println(text(into));
    Object[] fits = {"p", null, "q"};
    copy("objects that fit", fits, 0, into, 1, 3);
    System.out.println(text(into));
    Shape[] shapes = {new Circle(), new Square(), new Circle()};
    Circle[] circles = new Circle[3];
    copy("shapes into Circle[]", shapes, 0, circles, 0, 3);
    System.out.println(text(circles));
    Object[] back = new Shape[4];
    copy("circles into Shape[]", circles, 0, back, 1, 3);
    System.out.println(text(back));
    int[][] grid = {{1}, {2, 3}};
    Object[] rows = new Object[2];
    copy("int[][] into Object[]", grid, 0, rows, 0, 2);
    System.out.println(((int[]) rows[1])[1]);
    Object[][] deep = new Object[2][];
    copy("int[][] into Object[][]", grid, 0, deep, 0, 2);
    copy("Object[] of int[] into int[][]", rows, 0, new int[2][], 0, 2);
    copy("Object[] of int[] into long[][]", rows, 0, new long[2][], 0, 2);

    // Exceptions.
    int[] a = ints(5);
    copy("null source", null, 0, a, 0, 1);
    copy("null destination", a, 0, null, 0, 1);
    copy("both null", null, 0, null, 0, 0);
    copy("source no array", "text", 0, a, 0, 1);
    copy("destination no array", a, 0, new Integer(4), 0, 1);
    copy("int[] into long[]", a, 0, new long[5], 0, 1);
    copy("int[] into Object[]", a, 0, new Object[5], 0, 1);
    copy("Object[] into int[]", new Object[5], 0, a, 0, 1);
    copy("char[] into byte[]", c, 0, b, 0, 0);
    copy("negative source", a, -1, a, 0, 1);
    copy("negative destination", a, 0, new int[3], -2, 1);
    copy("negative length", a, 0, a, 0, -3);
    copy("past the source", a, 3, a, 0, 3);
    copy("past the destination", a, 0, new int[2], 1, 2);
    copy("both past", a, 4, new int[2], 2, 2);
    copy("huge", a, 1, a, 1, Integer.MAX_VALUE);
    copy("objects negative", objects, -1, objects, 0, 1);
    copy("objects past", objects, 0, new Object[1], 0, 2);
    copy("objects past source", objects, 4, new Object[9], 0, 2);
    copy("empty at the end", a, 5, a, 5, 0);
    copy("empty past the end", a, 6, a, 0, 0);
    copy("empty, destination past", a, 0, a, 6, 0);
    copy("empty arrays", new int[0], 0, new int[0], 0, 0);
    copy("bad types before bounds", a, 9, new short[1], 9, 9);
    copy("null before type", null, 0, "x", 0, 1);
    System.out.println(text(a));
  }
}
