/* Kernel: the sieve of Eratosthenes (the C twin of Sieve.java). */
#include <stdio.h>

static int sieve(unsigned char* composite, int n) {
  int count = 0;
  for (int i = 0; i < n; i++) composite[i] = 0;
  for (int i = 2; i < n; i++) {
    if (composite[i]) continue;
    count++;
    for (int j = i + i; j < n; j += i) composite[j] = 1;
  }
  return count;
}

int main(void) {
  static unsigned char composite[1000000];
  int total = 0;
  for (int round = 0; round < 20; round++) total += sieve(composite, 1000000);
  printf("%d\n", total);
  return 0;
}
