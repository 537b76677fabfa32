// Arrays whose length is known only at run time that never leave their
// method (with GENSTACKALLOC+ they live in the method's frame): the frame
// and the arguments stay addressable after the stack has grown by an amount
// known only at run time, across calls, handlers, recursion and both paths
// of the allocation (the frame for short arrays, the heap for long or
// negative lengths).
public class FrameArrays {
  static int first(int n) {
    int[] a = new int[n];
    a[0] = 7;
    return a[0] + a.length;
  }

  // Arguments and locals read after the allocation, values kept across calls.
  static long squares(int n, int scale, long bias) {
    int[] a = new int[n];
    for (int i = 0; i < n; i++) a[i] = i * i * scale;
    long s = bias;
    for (int i = 0; i < a.length; i++) s += twice(a[i]);
    return s + n + scale;
  }

  static int twice(int x) {
    int[] t = new int[(x & 3) + 1];
    t[t.length - 1] = x;
    return t[t.length - 1] * 2;
  }

  // Two arrays of different element sizes in one method, then a call.
  static String mixed(int n, int m) {
    char[] c = new char[n];
    double[] d = new double[m];
    for (int i = 0; i < n; i++) c[i] = (char) ('a' + i);
    for (int i = 0; i < m; i++) d[i] = i / 2.0;
    double s = 0;
    for (int i = 0; i < m; i++) s += d[i];
    return new String(c) + " " + s + " " + c.length + " " + d.length;
  }

  // The length decides the path: up to 512 elements the frame, beyond the
  // heap, a negative length NegativeArraySizeException.
  static String sized(int n) {
    try {
      long[] a = new long[n];
      a[a.length - 1] = 1L << 40;
      return "length " + a.length + " last " + a[a.length - 1];
    } catch (NegativeArraySizeException e) {
      return "length " + n + ": NegativeArraySizeException";
    } catch (ArrayIndexOutOfBoundsException e) {
      return "length " + n + ": ArrayIndexOutOfBoundsException";
    }
  }

  // Each level allocates before it recurses and reads its array after.
  static int depth(int n) {
    if (n == 0) return 0;
    int[] a = new int[n];
    a[n - 1] = n;
    int below = depth(n - 1);
    return below + a[n - 1] + a.length;
  }

  // LU decomposition with partial pivoting and its solve, scratch vectors
  // of run-time length.
  static double[][] matrix(int n) {
    double[][] a = new double[n][];
    for (int i = 0; i < n; i++) {
      a[i] = new double[n];
      for (int j = 0; j < n; j++) a[i][j] = i == j ? n + 1.0 : 1.0 / (i + j + 1);
    }
    return a;
  }

  static String solve(int n) {
    double[][] a = matrix(n);
    int[] perm = new int[n];
    for (int i = 0; i < n; i++) perm[i] = i;
    for (int k = 0; k < n; k++) {
      int p = k;
      double max = Math.abs(a[k][k]);
      for (int i = k + 1; i < n; i++)
        if (Math.abs(a[i][k]) > max) {
          max = Math.abs(a[i][k]);
          p = i;
        }
      if (p != k) {
        double[] t = a[p];
        a[p] = a[k];
        a[k] = t;
        int q = perm[p];
        perm[p] = perm[k];
        perm[k] = q;
      }
      for (int i = k + 1; i < n; i++) {
        a[i][k] /= a[k][k];
        for (int j = k + 1; j < n; j++) a[i][j] -= a[i][k] * a[k][j];
      }
    }
    double[] y = new double[n];
    double[] x = new double[n];
    for (int i = 0; i < n; i++) {
      double s = perm[i] + 1;
      for (int j = 0; j < i; j++) s -= a[i][j] * y[j];
      y[i] = s;
    }
    for (int i = n - 1; i >= 0; i--) {
      double s = y[i];
      for (int j = i + 1; j < n; j++) s -= a[i][j] * x[j];
      x[i] = s / a[i][i];
    }
    long sum = 0;
    for (int i = 0; i < n; i++) sum += (long) (x[i] * 1000000);
    return "lu " + n + ": " + sum;
  }

  // A rotation through a temporary array of references.
  static void rotate(Object[] a, int by) {
    Object[] t = new Object[a.length];
    for (int i = 0; i < a.length; i++) t[(i + by) % a.length] = a[i];
    for (int i = 0; i < a.length; i++) a[i] = t[i];
  }

  static String text(Object[] a) {
    StringBuffer b = new StringBuffer();
    for (int i = 0; i < a.length; i++) b.append(a[i]);
    return b.toString();
  }

  public static void main(String[] args) {
    System.out.println(first(1) + " " + first(3) + " " + first(600));
    System.out.println(squares(5, 3, 100L) + " " + squares(1, 1, -1L));
    System.out.println(mixed(3, 5));
    int[] lengths = {1, 512, 513, 0, -1};
    for (int i = 0; i < lengths.length; i++) System.out.println(sized(lengths[i]));
    System.out.println("depth " + depth(30));
    for (int n = 1; n <= 6; n++) System.out.println(solve(n));
    Object[] o = {"a", "b", "c", "d", "e"};
    for (int k = 1; k <= 3; k++) {
      rotate(o, k);
      System.out.println(text(o));
    }
  }
}
