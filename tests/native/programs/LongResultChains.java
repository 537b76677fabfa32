// Chains of 64-bit operations whose results go straight on as the next
// operation's operand, beside results that are read again later, over a
// table of values at the edges of the range (overflow, MIN_VALUE / -1,
// shifts by 63 and by counts above 63, negative remainders).
public class LongResultChains {
  static final long[] VALUES = {
    0L, 1L, -1L, 2L, -2L, 7L, 1000003L, -1000003L, 0x7FFFFFFFL, 0x80000000L, -0x80000000L,
    0xFFFFFFFFL, 0x100000000L, Long.MAX_VALUE, Long.MIN_VALUE, Long.MAX_VALUE - 1, Long.MIN_VALUE + 1,
    6364136223846793005L, -1442695040888963407L, 0x123456789ABCDEFL
  };
  static final int[] COUNTS = {0, 1, 7, 31, 32, 33, 63, 64, 65, -1};

  static long pass(long a, long b) { return a - b; }
  static int low(long a, int k) { return (int) a + k; }

  // Each result is the next call's last argument, with constants between.
  static long chain(long x, int s) {
    return ((x * 6364136223846793005L + 1442695040888963407L) >>> s) % 1000003L;
  }

  // The same result pushed first, the other operand a variable after it.
  static long chainVar(long x, long y, int s) {
    long r = y + (x << s);
    r = r / (s | 1);
    return y - (r * x);
  }

  // A result read twice: once pushed at once, once again afterwards.
  static long twice(long x, long y) {
    long p = x * y;
    long q = p + 3L;
    return (q ^ (q << 7)) + (p - 5L);
  }

  // Results passed on to method calls, with constant arguments between.
  static long calls(long x, long y, int s) {
    return pass(x * y, 17L) + low(x >> s, 9) + pass(-x, y % 3L);
  }

  // Division and remainder at the edge of the range as the next operand.
  static long edges(long x, long y) {
    long d = y == 0 ? 0L : x / y;
    long m = y == 0 ? 0L : x % y;
    return -(d * 3L) + (m >>> 1) - (-x >> 63);
  }

  public static void main(String[] args) {
    long sum = 0;
    int line = 0;
    for (int i = 0; i < VALUES.length; i++) {
      long x = VALUES[i];
      for (int j = 0; j < COUNTS.length; j++) {
        int s = COUNTS[j];
        long a = chain(x, s), b = chainVar(x, VALUES[(i + j) % VALUES.length], s);
        sum = sum * 31L + a;
        sum = sum * 31L + b;
        if (++line % 40 == 0) System.out.println(x + " " + s + " " + a + " " + b);
      }
      for (int k = 0; k < VALUES.length; k++) {
        long y = VALUES[k];
        long t = twice(x, y), c = calls(x, y, COUNTS[k % COUNTS.length]), e = edges(x, y);
        sum = sum * 31L + t;
        sum = sum * 31L + c;
        sum = sum * 31L + e;
        if (++line % 40 == 0) System.out.println(x + " " + y + " " + t + " " + c + " " + e);
      }
    }
    System.out.println(sum);
  }
}
