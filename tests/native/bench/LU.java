// Kernel: LU factorisation with partial pivoting of a dense matrix,
// repeated on fresh copies.
public class LU {
  static void factor(double[][] a, int[] pivot) {
    int n = a.length;
    for (int j = 0; j < n; j++) {
      int p = j;
      double largest = Math.abs(a[j][j]);
      for (int i = j + 1; i < n; i++) {
        double v = Math.abs(a[i][j]);
        if (v > largest) {
          p = i;
          largest = v;
        }
      }
      pivot[j] = p;
      if (p != j) {
        double[] t = a[p];
        a[p] = a[j];
        a[j] = t;
      }
      double[] aj = a[j];
      double recip = 1.0 / aj[j];
      for (int i = j + 1; i < n; i++) {
        double[] ai = a[i];
        double alpha = ai[j] * recip;
        ai[j] = alpha;
        for (int k = j + 1; k < n; k++) ai[k] -= alpha * aj[k];
      }
    }
  }

  public static void main(String[] args) {
    int n = 100, seed = 99;
    double[][] source = new double[n][n], a = new double[n][n];
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        seed = seed * 1103515245 + 12345;
        source[i][j] = (seed >>> 8) / 16777216.0;
      }
    int[] pivot = new int[n];
    double sum = 0;
    for (int r = 0; r < 20; r++) {
      for (int i = 0; i < n; i++) System.arraycopy(source[i], 0, a[i], 0, n);
      factor(a, pivot);
      sum += a[n - 1][n - 1] + pivot[n / 2];
    }
    System.out.println((long) (sum * 1000));
  }
}
