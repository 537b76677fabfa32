// A long chosen between the constants 0L and 1L by a comparison.  The
// branches of an int's choice become one select instruction (setcc), which
// gives a 0 or 1 in one register; a long's high word was left as the
// register held it (the high word of a product computed before), so the
// value was off by a multiple of 2^32.
public class LongZeroOrOne {
  static long g(long a, long b) { return a * 1000003 + b; }
  static long mx(long a, long b) { return a > b ? a : b * 2; }

  static long sum(int i, long h) { long t = h * 31; long c = (i <= 70 ? 0L : 1L); return t + c; }
  static long argument(int i, long h) { long t = h * 31; return g(t, i <= 70 ? 0L : 1L); }
  static long firstArgument(int i, long h) { long t = h * 31; return g(i > 70 ? 1L : 0L, t); }
  static long afterQuotient(int i, long h) { long t = h / 3; return g(i <= 70 ? 0L : 1L, t); }
  static long equality(int i, long h) { long t = h * 7; return g(i == 74 ? 1L : 0L, t); }
  static long inCall(int i, long h) { long t = h * 5; return t + mx((i <= 70 ? 0L : 1L), i); }

  public static void main(String[] args) {
    for (int i = 60; i < 80; i += 7) {
      long h = 0x123456789L * i;
      System.out.println(sum(i, h) + " " + argument(i, h) + " " + firstArgument(i, h) + " " + afterQuotient(i, h));
      System.out.println(equality(i, h) + " " + equality(i, -h) + " " + inCall(i, h) + " " + inCall(i, -h));
    }
  }
}
