// 64-bit results of additions, subtractions, negations and shifts taken
// apart word by word at once: the bitwise operations and the comparisons
// work on the high and the low word of a result that was just computed,
// over a table of values whose words carry into each other (-1, 0xFFFFFFFF,
// MIN_VALUE, MAX_VALUE) and shift counts at the word edges (0, 31, 32, 63,
// 64 and above, negative).
public class LongWordHalves {
  static final long[] VALUES = {
    0L, 1L, -1L, 2L, -2L, 0x7FFFFFFFL, 0x80000000L, -0x80000000L, -0x80000001L, 0xFFFFFFFFL,
    0x100000000L, 0x1FFFFFFFFL, -0x100000000L, Long.MAX_VALUE, Long.MIN_VALUE, Long.MAX_VALUE - 1,
    Long.MIN_VALUE + 1, 0x00000001FFFFFFFFL, 0xFFFFFFFF00000000L, 0x123456789ABCDEFL, -0x0FEDCBA987654321L
  };
  static final int[] COUNTS = {0, 1, 7, 31, 32, 33, 63, 64, 65, 95, 96, 127, -1, -32, -64};

  // Each result is used by a bitwise operation right away: its high word
  // and its low word are read straight after the operation that made it.
  static long mixed(long a, long b, int s) {
    long r = (a + b) ^ (a << s);
    r = (r - a) & (b >>> s);
    r = (-r) | (a >> s);
    return r ^ ((a - b) + (b << 1));
  }

  // Results compared at once: the comparisons look at the high words first
  // and at the low words when those are equal.
  static int compares(long a, long b, int s) {
    int k = 0;
    if (a + b < a - b) k |= 1;
    if (a + 1L <= b) k |= 2;
    if (a - 1L == b - 1L) k |= 4;
    if ((a << s) > b) k |= 8;
    if ((a >>> s) != (b >>> s)) k |= 16;
    if ((a >> s) >= -b) k |= 32;
    if (-a < b + 0x100000000L) k |= 64;
    if ((a + b) == 0L) k |= 128;
    return k;
  }

  // A result read word by word, then again as a whole after other calls.
  static long again(long a, long b) {
    long sum = a + b;
    long mask = sum & 0xFFFFFFFF00000000L;
    long low = sum & 0x00000000FFFFFFFFL;
    long diff = a - b;
    return (mask | low) == sum ? sum + (diff ^ mask) : diff - low;
  }

  // Carries across the word boundary, one step at a time.
  static long carries(long a) {
    long x = a;
    for (int i = 0; i < 3; i++) {
      x = x + 0xFFFFFFFFL;
      x = (x ^ (x - 1L)) + (x >>> 32);
    }
    return x;
  }

  public static void main(String[] args) {
    long sum = 0;
    int line = 0;
    for (int i = 0; i < VALUES.length; i++) {
      long a = VALUES[i];
      sum = sum * 31L + carries(a);
      for (int j = 0; j < VALUES.length; j++) {
        long b = VALUES[j];
        int s = COUNTS[(i + j) % COUNTS.length];
        long m = mixed(a, b, s);
        int c = compares(a, b, s);
        long g = again(a, b);
        sum = sum * 31L + m;
        sum = sum * 31L + c;
        sum = sum * 31L + g;
        if (++line % 23 == 0) System.out.println(a + " " + b + " " + s + " " + m + " " + c + " " + g);
      }
    }
    System.out.println(sum);
  }
}
