// Kernel: successive over-relaxation of a grid (a Jacobi-style stencil
// sweep over rows of a two-dimensional array).
public class SOR {
  static void sweep(double omega, double[][] g, int cycles) {
    int m = g.length, n = g[0].length;
    double quarter = omega * 0.25, rest = 1.0 - omega;
    for (int c = 0; c < cycles; c++)
      for (int i = 1; i < m - 1; i++) {
        double[] gi = g[i], above = g[i - 1], below = g[i + 1];
        for (int j = 1; j < n - 1; j++) gi[j] = quarter * (above[j] + below[j] + gi[j - 1] + gi[j + 1]) + rest * gi[j];
      }
  }

  public static void main(String[] args) {
    int n = 100, seed = 12345;
    double[][] g = new double[n][n];
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        seed = seed * 1103515245 + 12345;
        g[i][j] = (seed >>> 8) / 16777216.0;
      }
    sweep(1.25, g, 150);
    double sum = 0;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) sum += g[i][j];
    System.out.println((long) (sum * 1000));
  }
}
