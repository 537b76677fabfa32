/* Kernel: a radix-2 fast Fourier transform (the C twin of FFT.java). */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

static void transform(double* data, int n, int direction) {
  for (int i = 0, j = 0; i < n - 1; i++) {
    if (i < j) {
      double tr = data[2 * i], ti = data[2 * i + 1];
      data[2 * i] = data[2 * j];
      data[2 * i + 1] = data[2 * j + 1];
      data[2 * j] = tr;
      data[2 * j + 1] = ti;
    }
    int k = n >> 1;
    while (k <= j) {
      j -= k;
      k >>= 1;
    }
    j += k;
  }
  for (int dual = 1; dual < n; dual *= 2) {
    double theta = direction * M_PI / dual;
    double s = sin(theta), s2 = sin(theta / 2), t = 2 * s2 * s2;
    double wr = 1.0, wi = 0.0;
    for (int a = 0; a < dual; a++) {
      for (int b = a; b < n; b += 2 * dual) {
        int i = 2 * b, j = 2 * (b + dual);
        double zr = data[j], zi = data[j + 1];
        double xr = wr * zr - wi * zi, xi = wr * zi + wi * zr;
        data[j] = data[i] - xr;
        data[j + 1] = data[i + 1] - xi;
        data[i] += xr;
        data[i + 1] += xi;
      }
      double nr = wr - s * wi - t * wr;
      wi = wi + s * wr - t * wi;
      wr = nr;
    }
  }
}

int main(void) {
  int n = 1024;
  unsigned seed = 7;
  double* data = malloc(2 * n * sizeof *data);
  for (int i = 0; i < 2 * n; i++) {
    seed = seed * 1103515245u + 12345u;
    data[i] = (seed >> 8) / 16777216.0;
  }
  for (int r = 0; r < 60; r++) {
    transform(data, n, -1);
    transform(data, n, 1);
    for (int i = 0; i < 2 * n; i++) data[i] /= n;
  }
  double sum = 0;
  for (int i = 0; i < 2 * n; i++) sum += data[i];
  printf("%lld\n", (long long)(sum * 1000));
  return 0;
}
