/* Kernel: a sparse matrix times a vector (the C twin of Sparse.java). */
#include <stdio.h>
#include <stdlib.h>

static void multiply(double* y, const double* val, const int* row, int m, const int* col, const double* x, int times) {
  for (int t = 0; t < times; t++)
    for (int r = 0; r < m; r++) {
      double sum = 0.0;
      int end = row[r + 1];
      for (int i = row[r]; i < end; i++) sum += x[col[i]] * val[i];
      y[r] = sum;
    }
}

int main(void) {
  int n = 1000, perRow = 5;
  unsigned seed = 4711;
  double *val = calloc(n * perRow, sizeof *val), *x = calloc(n, sizeof *x), *y = calloc(n, sizeof *y);
  int *row = calloc(n + 1, sizeof *row), *col = calloc(n * perRow, sizeof *col);
  for (int r = 0; r < n; r++) {
    row[r + 1] = row[r] + perRow;
    for (int k = 0; k < perRow; k++) {
      seed = seed * 1103515245u + 12345u;
      col[r * perRow + k] = (int)((seed >> 8) % (unsigned)n);
      val[r * perRow + k] = (seed & 255) / 256.0;
    }
    x[r] = (r % 17) * 0.125;
  }
  multiply(y, val, row, n, col, x, 1000);
  double sum = 0;
  for (int r = 0; r < n; r++) sum += y[r];
  printf("%lld\n", (long long)(sum * 1000));
  return 0;
}
