// Kernel: a sparse matrix (compressed rows) times a vector, repeated.
public class Sparse {
  static void multiply(double[] y, double[] val, int[] row, int[] col, double[] x, int times) {
    int m = row.length - 1;
    for (int t = 0; t < times; t++)
      for (int r = 0; r < m; r++) {
        double sum = 0.0;
        int end = row[r + 1];
        for (int i = row[r]; i < end; i++) sum += x[col[i]] * val[i];
        y[r] = sum;
      }
  }

  public static void main(String[] args) {
    int n = 1000, perRow = 5, seed = 4711;
    double[] val = new double[n * perRow], x = new double[n], y = new double[n];
    int[] row = new int[n + 1], col = new int[n * perRow];
    for (int r = 0; r < n; r++) {
      row[r + 1] = row[r] + perRow;
      for (int k = 0; k < perRow; k++) {
        seed = seed * 1103515245 + 12345;
        col[r * perRow + k] = (seed >>> 8) % n;
        val[r * perRow + k] = (seed & 255) / 256.0;
      }
      x[r] = (r % 17) * 0.125;
    }
    multiply(y, val, row, col, x, 1000);
    double sum = 0;
    for (int r = 0; r < n; r++) sum += y[r];
    System.out.println((long) (sum * 1000));
  }
}
