// Loops over arrays whose indexes reach exactly one past either end: the
// bound is the length, the length plus one or a local that the body moves,
// the start is negative or near the int range's ends, the array is swapped
// for a shorter one inside the loop, the arrays read and written are the
// same, and indexes come from another array.  After each loop the program
// prints where it stopped (the exception's class, the counter) and a
// checksum of what it wrote before that, so a check removed or moved too
// far shows as a different line.
public class IndexEdgeLoops {
  static final int MIN = Integer.MIN_VALUE;
  static final int MAX = Integer.MAX_VALUE;
  static int at;
  static int limit;

  static double[] doubles(int n, int seed) {
    double[] a = new double[n];
    for (int i = 0; i < n; i++) {
      seed = seed * 1103515245 + 12345;
      a[i] = ((seed >>> 9) & 1023) / 64.0;
    }
    return a;
  }

  static int[] ints(int n, int seed) {
    int[] a = new int[n];
    for (int i = 0; i < n; i++) {
      seed = seed * 1103515245 + 12345;
      a[i] = (seed >>> 7) & 4095;
    }
    return a;
  }

  static long sum(double[] a) {
    long s = 0;
    for (int i = 0; i < a.length; i++) s = s * 31 + (long) (a[i] * 64.0);
    return s;
  }

  static long sum(int[] a) {
    long s = 0;
    for (int i = 0; i < a.length; i++) s = s * 31 + a[i];
    return s;
  }

  static String stopped(Throwable t) {
    String n = t.getClass().getName();
    return n.substring(n.lastIndexOf('.') + 1) + " at " + at;
  }

  // A three-point stencil from `from` to below `to`.
  static void stencil(double[] dst, double[] a, double[] b, int from, int to) {
    for (int j = from; j < to; j++) {
      at = j;
      dst[j] = 0.25 * (a[j] + b[j - 1] + b[j + 1]) + 0.5 * dst[j];
    }
  }

  // The same with the bound one below a local: the rows of a grid.
  static void rows(double[][] g, int cycles) {
    int m = g.length, n = g[0].length;
    for (int c = 0; c < cycles; c++)
      for (int i = 1; i < m - 1; i++) {
        double[] gi = g[i], above = g[i - 1], below = g[i + 1];
        for (int j = 1; j < n - 1; j++) {
          at = i * 1000 + j;
          gi[j] = 0.25 * (above[j] + below[j] + gi[j - 1] + gi[j + 1]);
        }
      }
  }

  // A product through an index array: rows of a compressed matrix.
  static void product(double[] y, double[] val, int[] row, int[] col, double[] x) {
    int m = row.length - 1;
    for (int r = 0; r < m; r++) {
      double s = 0.0;
      int end = row[r + 1];
      for (int i = row[r]; i < end; i++) {
        at = r * 1000 + i;
        s += x[col[i]] * val[i];
      }
      y[r] = s;
    }
  }

  // A matrix product over the rows' own arrays, read through the outer
  // arrays in the innermost loop (a[i][k], b[k][j]).
  static void matrix(int[][] a, int[][] b, int[][] c) {
    int n = a.length;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        int s = 0;
        for (int k = 0; k < n; k++) {
          at = (i * 10 + j) * 10 + k;
          s += a[i][k] * b[k][j];
        }
        c[i][j] = s;
      }
  }

  // Counts up to n, where the body raises the bound once the counter
  // passes `moveAt`.
  static long movingBound(int[] a, int n, int moveAt, int by) {
    long s = 0;
    for (int j = 0; j < n; j++) {
      at = j;
      s += a[j];
      a[j] = (int) s;
      if (j == moveAt) n += by;
    }
    return s;
  }

  // Counts up to the first array's length while the body swaps in a
  // shorter array.
  static long swapped(int[] a, int[] shorter, int swapAt) {
    long s = 0;
    int n = a.length;
    for (int j = 0; j < n; j++) {
      at = j;
      s = s * 3 + a[j];
      a[j]++;
      if (j == swapAt) a = shorter;
    }
    return s;
  }

  // Counts up to a static field the body moves.
  static long fieldBound(int[] a) {
    long s = 0;
    for (int j = 0; j < limit; j++) {
      at = j;
      s += a[j];
      if (j == 2) limit++;
    }
    return s;
  }

  // Counts down from `from` to `to`.
  static long down(int[] a, int from, int to) {
    long s = 0;
    for (int j = from; j >= to; j--) {
      at = j;
      s = s * 7 + a[j];
      a[j] = j;
    }
    return s;
  }

  // Copies with a shifted index: a[j + k] = b[j].
  static void shifted(int[] a, int[] b, int k, int n) {
    for (int j = 0; j < n; j++) {
      at = j;
      a[j + k] = b[j] + 1;
    }
  }

  // Reads of three element types in one loop, the byte and char arrays of
  // their own lengths.
  static long mixed(byte[] b, char[] c, long[] l, int n) {
    long s = 0;
    for (int j = 0; j < n; j++) {
      at = j;
      s += b[j] + c[j] + l[j];
      l[j] = s;
    }
    return s;
  }

  static void stencilCase(int n, int from, int to, boolean same) {
    double[] dst = doubles(n, 11), a = doubles(n, 12), b = same ? dst : doubles(n, 13);
    at = MIN;
    String how = "done";
    try {
      stencil(dst, a, b, from, to);
    } catch (Throwable t) {
      how = stopped(t);
    }
    System.out.println("stencil n=" + n + " " + from + ".." + to + (same ? " same" : "") + ": " + how + " sum="
        + sum(dst));
  }

  static void rowsCase(int[] lengths, int nullRow) {
    double[][] g = new double[lengths.length][];
    for (int i = 0; i < g.length; i++) g[i] = i == nullRow ? null : doubles(lengths[i], 20 + i);
    at = MIN;
    String how = "done";
    try {
      rows(g, 2);
    } catch (Throwable t) {
      how = stopped(t);
    }
    long s = 0;
    for (int i = 0; i < g.length; i++) s = s * 17 + (g[i] == null ? -1 : sum(g[i]));
    StringBuffer shape = new StringBuffer();
    for (int i = 0; i < lengths.length; i++) shape.append(i == nullRow ? "null" : "" + lengths[i]).append(' ');
    System.out.println("rows " + shape + ": " + how + " sum=" + s);
  }

  static void productCase(String name, int[] row, int[] col, int xLength, int valLength) {
    double[] y = new double[row.length > 0 ? row.length - 1 : 0], x = doubles(xLength, 31), val = doubles(valLength, 32);
    at = MIN;
    String how = "done";
    try {
      product(y, val, row, col, x);
    } catch (Throwable t) {
      how = stopped(t);
    }
    System.out.println("product " + name + " rows=" + row.length + " x=" + xLength + " val=" + valLength + ": " + how + " sum="
        + sum(y));
  }

  public static void main(String[] args) {
    // Bounds at, one inside and one past the ends; counts from 0 to 7 so
    // that a pairwise body stops at either half of a pair.
    int[][] spans = {{1, -1}, {0, -1}, {1, 0}, {1, 1}, {2, -2}, {-1, -1}, {1, 2}, {3, -1}};
    for (int n = 2; n <= 9; n++)
      for (int s = 0; s < spans.length; s++) {
        stencilCase(n, spans[s][0], n + spans[s][1], false);
        stencilCase(n, spans[s][0], n + spans[s][1], true);
      }
    stencilCase(6, MIN, MIN + 3, false);
    stencilCase(6, MAX - 2, MAX, false);
    stencilCase(6, 4, 2, false);
    stencilCase(6, MAX - 1, MIN, false);

    // Grids: equal rows, a short row above, below and in the middle, a
    // long row, a missing row, one and two rows.
    int[][] shapes = {{6, 6, 6, 6}, {5, 6, 6, 6}, {6, 6, 6, 5}, {6, 6, 5, 6}, {6, 7, 6, 6}, {6, 6, 6, 6, 6},
        {6, 6}, {6}, {3, 3, 3}, {2, 2, 2}, {6, 6, 7, 6}, {6, 6, 6, 4}, {6, 4, 6, 6}, {7, 6, 6, 6}};
    for (int s = 0; s < shapes.length; s++) rowsCase(shapes[s], -1);
    rowsCase(new int[] {6, 6, 6, 6}, 2);
    rowsCase(new int[] {6, 6, 6, 6}, 0);

    // Compressed rows: in range, a column one past x, a negative column,
    // a row end past the columns, past the values, rows that run backwards.
    int[] col = {0, 1, 2, 3, 4, 0, 2, 4, 1, 3};
    productCase("in range", new int[] {0, 5, 10}, col, 5, 10);
    productCase("short x", new int[] {0, 5, 10}, col, 4, 10);
    productCase("negative column", new int[] {0, 5, 10}, new int[] {0, 1, 2, 3, 4, 0, 2, -1, 1, 3}, 5, 10);
    productCase("past columns", new int[] {0, 5, 11}, col, 5, 11);
    productCase("short values", new int[] {0, 5, 10}, col, 5, 9);
    productCase("backwards", new int[] {0, 6, 3}, col, 5, 10);
    productCase("negative start", new int[] {-1, 3}, col, 5, 10);
    productCase("no rows", new int[] {0}, col, 5, 10);
    productCase("no row ends", new int[] {}, col, 5, 10);

    // Square and ragged matrices: a short or long row of a, b or c, a
    // missing row, fewer rows of b or c than of a.
    int[][][] matrices = {{{4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 4, 4}}, {{4, 3, 4, 4}, {4, 4, 4, 4}, {4, 4, 4, 4}},
        {{4, 4, 4, 5}, {4, 4, 4, 4}, {4, 4, 4, 4}}, {{4, 4, 4, 4}, {4, 4, 3, 4}, {4, 4, 4, 4}},
        {{4, 4, 4, 4}, {4, 4, 4}, {4, 4, 4, 4}}, {{4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 4, 3}},
        {{4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 4}}, {{4, 4, 4, 4}, {4, 4, -1, 4}, {4, 4, 4, 4}},
        {{-1, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 4, 4}}, {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, {{2, 5}, {5, 5}, {2, 2}}};
    for (int k = 0; k < matrices.length; k++) {
      int[][][] abc = new int[3][][];
      for (int m = 0; m < 3; m++) {
        abc[m] = new int[matrices[k][m].length][];
        for (int r = 0; r < abc[m].length; r++)
          abc[m][r] = matrices[k][m][r] < 0 ? null : ints(matrices[k][m][r], 100 + 10 * m + r);
      }
      at = MIN;
      String how = "done";
      try {
        matrix(abc[0], abc[1], abc[2]);
      } catch (Throwable t) {
        how = stopped(t);
      }
      long s = 0;
      for (int r = 0; r < abc[2].length; r++) s = s * 37 + (abc[2][r] == null ? -1 : sum(abc[2][r]));
      System.out.println("matrix " + k + ": " + how + " sum=" + s);
    }

    // Bounds the body moves, arrays swapped inside the loop.
    int[][] moves = {{3, 0}, {3, 1}, {3, -2}, {0, 5}, {5, 1}, {5, 2}, {6, 1}};
    for (int k = 0; k < moves.length; k++) {
      int[] a = ints(8, 40 + k);
      at = MIN;
      String how = "done";
      long s = 0;
      try {
        s = movingBound(a, 8 - (moves[k][1] > 0 ? moves[k][1] - 1 : 0), moves[k][0], moves[k][1]);
      } catch (Throwable t) {
        how = stopped(t);
      }
      System.out.println("moving " + moves[k][0] + " " + moves[k][1] + ": " + how + " s=" + s + " sum=" + sum(a));
    }
    int[] swaps = {0, 2, 3, 4, 6, 7};
    for (int k = 0; k < swaps.length; k++) {
      int[] a = ints(8, 50 + k), shorter = ints(4, 60 + k);
      at = MIN;
      String how = "done";
      long s = 0;
      try {
        s = swapped(a, shorter, swaps[k]);
      } catch (Throwable t) {
        how = stopped(t);
      }
      System.out.println("swapped at " + swaps[k] + ": " + how + " s=" + s + " sum=" + sum(a) + " " + sum(shorter));
    }
    for (int n = 2; n <= 6; n++) {
      int[] a = ints(5, 70 + n);
      limit = n;
      at = MIN;
      String how = "done";
      long s = 0;
      try {
        s = fieldBound(a);
      } catch (Throwable t) {
        how = stopped(t);
      }
      System.out.println("field bound " + n + ": " + how + " s=" + s + " limit=" + limit);
    }

    // Downward loops, shifted copies and mixed element types.
    int[][] downs = {{7, 0}, {8, 0}, {7, -1}, {0, 0}, {-1, 0}, {3, 5}, {MIN + 2, MIN}};
    for (int k = 0; k < downs.length; k++) {
      int[] a = ints(8, 80 + k);
      at = MIN;
      String how = "done";
      long s = 0;
      try {
        s = down(a, downs[k][0], downs[k][1]);
      } catch (Throwable t) {
        how = stopped(t);
      }
      System.out.println("down " + downs[k][0] + " " + downs[k][1] + ": " + how + " s=" + s + " sum=" + sum(a));
    }
    int[][] shifts = {{0, 8}, {1, 7}, {1, 8}, {-1, 8}, {2, 6}, {3, 6}, {MAX, 2}, {MIN, 1}};
    for (int k = 0; k < shifts.length; k++) {
      int[] a = new int[8], b = ints(7, 90 + k);
      at = MIN;
      String how = "done";
      try {
        shifted(a, b, shifts[k][0], shifts[k][1]);
      } catch (Throwable t) {
        how = stopped(t);
      }
      System.out.println("shifted " + shifts[k][0] + " " + shifts[k][1] + ": " + how + " sum=" + sum(a));
    }
    for (int n = 3; n <= 7; n++) {
      byte[] b = new byte[5];
      char[] c = new char[6];
      long[] l = new long[n == 7 ? 7 : 4];
      for (int i = 0; i < b.length; i++) b[i] = (byte) (100 * i - 120);
      for (int i = 0; i < c.length; i++) c[i] = (char) (60000 + i);
      at = MIN;
      String how = "done";
      long s = 0;
      try {
        s = mixed(b, c, l, n);
      } catch (Throwable t) {
        how = stopped(t);
      }
      long ls = 0;
      for (int i = 0; i < l.length; i++) ls = ls * 31 + l[i];
      System.out.println("mixed " + n + ": " + how + " s=" + s + " longs=" + ls);
    }
  }
}
