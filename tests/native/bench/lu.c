/* Kernel: LU factorisation with partial pivoting (the C twin of LU.java). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void factor(double** a, int n, int* pivot) {
  for (int j = 0; j < n; j++) {
    int p = j;
    double largest = fabs(a[j][j]);
    for (int i = j + 1; i < n; i++) {
      double v = fabs(a[i][j]);
      if (v > largest) {
        p = i;
        largest = v;
      }
    }
    pivot[j] = p;
    if (p != j) {
      double* t = a[p];
      a[p] = a[j];
      a[j] = t;
    }
    double* aj = a[j];
    double recip = 1.0 / aj[j];
    for (int i = j + 1; i < n; i++) {
      double* ai = a[i];
      double alpha = ai[j] * recip;
      ai[j] = alpha;
      for (int k = j + 1; k < n; k++) ai[k] -= alpha * aj[k];
    }
  }
}

int main(void) {
  int n = 100;
  unsigned seed = 99;
  double **source = malloc(n * sizeof *source), **a = malloc(n * sizeof *a);
  for (int i = 0; i < n; i++) {
    source[i] = malloc(n * sizeof **source);
    a[i] = malloc(n * sizeof **a);
    for (int j = 0; j < n; j++) {
      seed = seed * 1103515245u + 12345u;
      source[i][j] = (seed >> 8) / 16777216.0;
    }
  }
  int* pivot = malloc(n * sizeof *pivot);
  double sum = 0;
  for (int r = 0; r < 20; r++) {
    for (int i = 0; i < n; i++) memcpy(a[i], source[i], n * sizeof **a);
    factor(a, n, pivot);
    sum += a[n - 1][n - 1] + pivot[n / 2];
  }
  printf("%lld\n", (long long)(sum * 1000));
  return 0;
}
