// Kernel: nested loops over arrays (an integer matrix product).
public class Matrix {
  static void multiply(int[][] a, int[][] b, int[][] c) {
    int n = a.length;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        int s = 0;
        for (int k = 0; k < n; k++) s += a[i][k] * b[k][j];
        c[i][j] = s;
      }
  }

  public static void main(String[] args) {
    int n = 120;
    int[][] a = new int[n][n], b = new int[n][n], c = new int[n][n];
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        a[i][j] = i + j;
        b[i][j] = i - j;
      }
    long sum = 0;
    for (int round = 0; round < 10; round++) {
      multiply(a, b, c);
      sum += c[round][n - 1 - round];
    }
    System.out.println(sum);
  }
}
