/* Kernel: Monte Carlo integration (the C twin of MonteCarlo.java). */
#include <stdio.h>

static unsigned seed = 113;

static double next(void) {
  seed = seed * 1103515245u + 12345u;
  return (seed >> 8) / 16777216.0;
}

static double integrate(int samples) {
  int under = 0;
  for (int i = 0; i < samples; i++) {
    double x = next(), y = next();
    if (x * x + y * y <= 1.0) under++;
  }
  return under / (double)samples * 4.0;
}

int main(void) {
  printf("%lld\n", (long long)(integrate(3000000) * 1000000));
  return 0;
}
