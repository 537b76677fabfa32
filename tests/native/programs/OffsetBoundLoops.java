// Loops whose bound is a local plus or minus a constant (i < n - 1,
// i > n + 2): the counter's value after the loop, bounds that wrap at the
// ends of the int range, bodies that write the bound's local, stencils that
// index the counter plus and minus one and run past an array's end, and
// nested loops over such bounds.
public class OffsetBoundLoops {
  static final int MIN = Integer.MIN_VALUE;
  static final int MAX = Integer.MAX_VALUE;

  static String below(int start, int n) {
    int s = 0, guard = 0;
    int i;
    for (i = start; i < n - 1; i++) {
      s += i;
      if (++guard > 8) return "below " + start + " " + n + " ran on at " + i;
    }
    return "below " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  static String belowPlus(int start, int n) {
    int s = 0, guard = 0;
    int i;
    for (i = start; i < n + 3; i++) {
      s += i;
      if (++guard > 8) return "belowPlus " + start + " " + n + " ran on at " + i;
    }
    return "belowPlus " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  static String above(int start, int n) {
    int s = 0, guard = 0;
    int i;
    for (i = start; i > n + 2; i--) {
      s += i;
      if (++guard > 8) return "above " + start + " " + n + " ran on at " + i;
    }
    return "above " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  static String aboveMinus(int start, int n) {
    int s = 0, guard = 0;
    int i;
    for (i = start; i > n - 4; i--) {
      s += i;
      if (++guard > 8) return "aboveMinus " + start + " " + n + " ran on at " + i;
    }
    return "aboveMinus " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  static String writesBound(int n) {
    int s = 0;
    int i;
    for (i = 0; i < n - 2; i++) {
      s += i;
      if (i == 3) n -= 2;
    }
    return "writesBound -> i=" + i + " n=" + n + " s=" + s;
  }

  static String stencil(double[] a, double[] b, int n) {
    int j = -1;
    try {
      for (j = 1; j < n - 1; j++) b[j] = a[j - 1] + a[j + 1] - 2 * a[j];
      return "stencil " + n + " -> j=" + j + " b1=" + b[1];
    } catch (ArrayIndexOutOfBoundsException e) {
      return "stencil " + n + " caught at j=" + j + " b1=" + b[1];
    }
  }

  static String stencilNull(int[] a, int n) {
    int j = -1, s = 0;
    try {
      for (j = 1; j < n - 1; j++) s += a[j + 1] - a[j - 1];
      return "stencilNull " + n + " -> j=" + j + " s=" + s;
    } catch (NullPointerException e) {
      return "stencilNull " + n + " caught at j=" + j + " s=" + s;
    }
  }

  static long grid(int[][] g, int m, int n) {
    long s = 0;
    for (int i = 1; i < m - 1; i++) {
      int[] up = g[i - 1], row = g[i], down = g[i + 1];
      for (int j = 1; j < n - 1; j++) s += up[j] + down[j] + row[j - 1] + row[j + 1] - 4L * row[j];
    }
    return s;
  }

  static String gridTrap(int[][] g, int m, int n) {
    try {
      return "grid " + m + " " + n + " -> " + grid(g, m, n);
    } catch (ArrayIndexOutOfBoundsException e) {
      return "grid " + m + " " + n + " caught";
    }
  }

  public static void main(String[] args) {
    int[][] bounds = {
      {0, 0}, {0, 1}, {0, 2}, {0, 5}, {4, 5}, {5, 5}, {-3, 2}, {MIN, MIN}, {MIN, MIN + 1}, {MIN, MIN + 3},
      {MAX - 4, MIN}, {MAX - 3, MAX}, {MAX, MAX}, {MAX - 6, MAX - 3}, {MIN + 2, MIN}, {0, MAX}, {5, MIN},
    };
    for (int q = 0; q < bounds.length; q++) {
      int[] b = bounds[q];
      System.out.println(below(b[0], b[1]));
      System.out.println(belowPlus(b[0], b[1]));
      System.out.println(above(b[1], b[0]));
      System.out.println(above(b[0], b[1]));
      System.out.println(aboveMinus(b[1], b[0]));
      System.out.println(aboveMinus(b[0], b[1]));
    }
    System.out.println(writesBound(10));
    System.out.println(writesBound(3));
    double[] a = {1, 4, 9, 16, 25, 36};
    double[] b = new double[6];
    System.out.println(stencil(a, b, 6));
    System.out.println(stencil(a, b, 7));
    System.out.println(stencil(a, new double[3], 6));
    System.out.println(stencil(a, b, 0));
    System.out.println(stencil(a, b, MIN));
    System.out.println(stencilNull(new int[] {3, 1, 4, 1, 5}, 5));
    System.out.println(stencilNull(null, 3));
    System.out.println(stencilNull(null, 2));
    int[][] g = new int[5][6];
    for (int i = 0; i < 5; i++)
      for (int j = 0; j < 6; j++) g[i][j] = i * i * 7 + j * j * j - 3 * i * j;
    System.out.println(gridTrap(g, 5, 6));
    System.out.println(gridTrap(g, 6, 6));
    System.out.println(gridTrap(g, 5, 7));
    System.out.println(gridTrap(g, 2, 6));
    System.out.println(gridTrap(g, MIN, 6));
  }
}
