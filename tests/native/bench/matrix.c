/* Kernel: nested loops over arrays (the C twin of Matrix.java). */
#include <stdio.h>

enum { N = 120 };
static int a[N][N], b[N][N], c[N][N];

static void multiply(int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      int s = 0;
      for (int k = 0; k < n; k++) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
}

int main(void) {
  for (int i = 0; i < N; i++)
    for (int j = 0; j < N; j++) {
      a[i][j] = i + j;
      b[i][j] = i - j;
    }
  long long sum = 0;
  for (int round = 0; round < 10; round++) {
    multiply(N);
    sum += c[round][N - 1 - round];
  }
  printf("%lld\n", sum);
  return 0;
}
