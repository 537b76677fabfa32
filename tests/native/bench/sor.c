/* Kernel: successive over-relaxation (the C twin of SOR.java). */
#include <stdio.h>
#include <stdlib.h>

static void sweep(double omega, double** g, int m, int n, int cycles) {
  double quarter = omega * 0.25, rest = 1.0 - omega;
  for (int c = 0; c < cycles; c++)
    for (int i = 1; i < m - 1; i++) {
      double *gi = g[i], *above = g[i - 1], *below = g[i + 1];
      for (int j = 1; j < n - 1; j++) gi[j] = quarter * (above[j] + below[j] + gi[j - 1] + gi[j + 1]) + rest * gi[j];
    }
}

int main(void) {
  int n = 100;
  unsigned seed = 12345;
  double** g = malloc(n * sizeof *g);
  for (int i = 0; i < n; i++) {
    g[i] = malloc(n * sizeof **g);
    for (int j = 0; j < n; j++) {
      seed = seed * 1103515245u + 12345u;
      g[i][j] = (seed >> 8) / 16777216.0;
    }
  }
  sweep(1.25, g, n, n, 150);
  double sum = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) sum += g[i][j];
  printf("%lld\n", (long long)(sum * 1000));
  return 0;
}
