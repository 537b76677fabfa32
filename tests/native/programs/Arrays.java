// Arrays: bounds exceptions at -1 and at the length, multi-dimensional
// arrays, null checks, array stores and lengths.
public class Arrays {
  static int[] make(int n) {
    int[] a = new int[n];
    for (int i = 0; i < n; i++) a[i] = i * i;
    return a;
  }

  static void at(int[] a, int i) {
    try {
      System.out.println("a[" + i + "] = " + a[i]);
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("a[" + i + "]: ArrayIndexOutOfBoundsException");
    } catch (NullPointerException e) {
      System.out.println("a[" + i + "]: NullPointerException");
    }
  }

  static void store(Object[] a, int i, Object v) {
    try {
      a[i] = v;
      System.out.println("stored at " + i);
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("store at " + i + ": ArrayIndexOutOfBoundsException");
    }
  }

  public static void main(String[] args) {
    int[] a = make(5);
    int[] probes = {-1, 0, 4, 5, Integer.MIN_VALUE, Integer.MAX_VALUE};
    for (int i = 0; i < probes.length; i++) at(a, probes[i]);
    at(null, 0);
    int[] nothing = null;
    try {
      System.out.println(nothing.length);
    } catch (NullPointerException e) {
      System.out.println("length of null: NullPointerException");
    }
    try {
      int[] bad = new int[probes[0]];
      System.out.println(bad.length);
    } catch (NegativeArraySizeException e) {
      System.out.println("new int[-1]: NegativeArraySizeException");
    }
    int[][] grid = new int[3][4];
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 4; j++) grid[i][j] = i * 10 + j;
    int sum = 0;
    for (int i = 0; i < grid.length; i++)
      for (int j = 0; j < grid[i].length; j++) sum += grid[i][j];
    System.out.println("grid sum " + sum + ", rows " + grid.length + ", row 2 col 3 " + grid[2][3]);
    long[][][] cube = new long[2][3][];
    cube[1][2] = new long[] {5L, 6L, 7L};
    System.out.println("cube " + cube[1][2][2] + " " + (cube[0][0] == null) + " " + cube[1].length);
    char[][] jag = new char[3][];
    for (int i = 0; i < jag.length; i++) {
      jag[i] = new char[i + 1];
      for (int j = 0; j <= i; j++) jag[i][j] = (char) ('a' + i + j);
    }
    System.out.println(new String(jag[0]) + new String(jag[1]) + new String(jag[2]));
    String[] words = {"x", "y", null};
    store(words, 2, "z");
    store(words, 3, "w");
    System.out.println(words[0] + words[1] + words[2] + " " + words.length);
    double[] ds = new double[4];
    boolean[] bs = new boolean[2];
    byte[] bytes = {(byte) 200, 100, -1};
    short[] shorts = {(short) 40000, -2};
    System.out.println(ds[3] + " " + bs[1] + " " + bytes[0] + " " + (bytes[0] & 0xff) + " " + shorts[0] + " "
                       + shorts[1] + " " + bytes.length);
    Object o = grid;
    System.out.println("instanceof: " + (o instanceof int[][]) + " " + (o instanceof Object[]) + " "
                       + (a instanceof int[]) + " " + ((Object) words instanceof Object[]) + " "
                       + ((Object) words instanceof String[]));
    int[] copy = (int[]) ((Object) a);
    System.out.println("copy " + copy[4]);
  }
}
