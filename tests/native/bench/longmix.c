/* Kernel: long arithmetic (the C twin of LongMix.java). */
#include <stdio.h>

static long long mix(long long seed, int rounds) {
  unsigned long long x = (unsigned long long)seed, acc = 0;
  for (int i = 0; i < rounds; i++) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    acc += (long long)((x >> 17) % 1000003ULL);
    acc ^= acc << 7;
    acc += (unsigned long long)((long long)x / (i + 1));
  }
  return (long long)acc;
}

int main(void) {
  printf("%lld\n", mix(42, 2000000));
  return 0;
}
