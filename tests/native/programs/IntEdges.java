// Integer and long arithmetic at the edges: overflow of every operator,
// division and remainder with negative operands and by -1, shifts by
// counts beyond the width and negative counts, unsigned shifts of negative
// values, compound assignments that narrow (byte, short, char), increments
// past the limits, comparisons across the sign, division by zero.
public class IntEdges {
  static final int[] INTS = {0, 1, -1, 2, -2, 7, -7, 1000000007, Integer.MAX_VALUE, Integer.MIN_VALUE,
                             Integer.MAX_VALUE - 1, Integer.MIN_VALUE + 1, 0x55555555, 0xAAAAAAAA};
  static final long[] LONGS = {0L, 1L, -1L, 3L, -3L, 0xFFFFFFFFL, 0x100000000L, -0x100000000L, Long.MAX_VALUE,
                               Long.MIN_VALUE, Long.MAX_VALUE - 1, Long.MIN_VALUE + 1, 1000000000000000003L,
                               0x8000000080000000L};
  static final int[] SHIFTS = {0, 1, 7, 31, 32, 33, 63, 64, 65, -1, -31, -32, -33};

  static String div(int a, int b) {
    try {
      return (a / b) + "," + (a % b);
    } catch (ArithmeticException e) {
      return "AE:" + e.getMessage();
    }
  }

  static String div(long a, long b) {
    try {
      return (a / b) + "," + (a % b);
    } catch (ArithmeticException e) {
      return "AE:" + e.getMessage();
    }
  }

  public static void main(String[] args) {
    for (int i = 0; i < INTS.length; i++) {
      int a = INTS[i];
      StringBuffer b = new StringBuffer("i ").append(a).append(':');
      b.append(' ').append(a + 1).append(' ').append(a - 1).append(' ').append(-a).append(' ').append(~a);
      b.append(' ').append(a * 3).append(' ').append(a * a).append(' ').append(a * -1).append(' ').append(a << 1);
      b.append(' ').append(a >> 1).append(' ').append(a >>> 1).append(' ').append(a & 0xF0F0).append(' ').append(a | 3);
      b.append(' ').append(a ^ -1).append(' ').append(Math.abs(a)).append(' ').append(a < 0).append(' ').append(a >= -1);
      System.out.println(b);
      StringBuffer d = new StringBuffer("  div");
      for (int j = 0; j < INTS.length; j += 3) d.append(' ').append(div(a, INTS[j]));
      d.append(' ').append(div(a, -1)).append(' ').append(div(a, 2)).append(' ').append(div(a, -7));
      System.out.println(d);
    }
    for (int i = 0; i < LONGS.length; i++) {
      long a = LONGS[i];
      StringBuffer b = new StringBuffer("l ").append(a).append(':');
      b.append(' ').append(a + 1).append(' ').append(a - 1).append(' ').append(-a).append(' ').append(~a);
      b.append(' ').append(a * 3).append(' ').append(a * a).append(' ').append(a * 0x100000001L).append(' ').append(a << 1);
      b.append(' ').append(a >> 1).append(' ').append(a >>> 1).append(' ').append(a & 0xF0F0F0F0F0L).append(' ')
          .append(a | 3).append(' ').append(a ^ Long.MIN_VALUE).append(' ').append((int) a).append(' ')
          .append(a < 0).append(' ').append(a > 0xFFFFFFFFL);
      System.out.println(b);
      StringBuffer d = new StringBuffer("  div");
      for (int j = 0; j < LONGS.length; j += 3) d.append(' ').append(div(a, LONGS[j]));
      d.append(' ').append(div(a, -1L)).append(' ').append(div(a, 10L)).append(' ').append(div(a, -0x100000000L));
      System.out.println(d);
    }
    for (int s = 0; s < SHIFTS.length; s++) {
      int n = SHIFTS[s];
      System.out.println("shift " + n + ": " + (1 << n) + " " + (-8 >> n) + " " + (-8 >>> n) + " " + (0x12345678 << n)
                         + " " + (1L << n) + " " + (-8L >> n) + " " + (-8L >>> n) + " " + (0x123456789ABCDEFL >>> n)
                         + " " + (Long.MIN_VALUE >> n));
    }
    byte by = 120;
    short sh = 32760;
    char ch = 65530;
    int in = Integer.MAX_VALUE - 5;
    long lo = Long.MAX_VALUE - 5;
    StringBuffer inc = new StringBuffer("inc");
    for (int k = 0; k < 10; k++) {
      by++;
      sh += 1;
      ch++;
      in++;
      lo += 1;
      inc.append(' ').append(by).append('/').append(sh).append('/').append((int) ch).append('/').append(in).append('/')
          .append(lo);
    }
    System.out.println(inc);
    byte b2 = -128;
    b2--;
    short s2 = -32768;
    s2 -= 1;
    char c2 = 0;
    c2--;
    System.out.println("dec " + b2 + " " + s2 + " " + (int) c2);
    byte m = 100;
    m *= 3;
    short q = 1000;
    q *= q;
    char r = 'z';
    r += 1000;
    int w = 5;
    w *= 2.6;
    long v = 10;
    v /= 0.3;
    int sh1 = 1;
    sh1 <<= 33;
    long sh2 = 1;
    sh2 <<= 65;
    byte u = -1;
    u >>>= 4;
    System.out.println("compound " + m + " " + q + " " + (int) r + " " + w + " " + v + " " + sh1 + " " + sh2 + " " + u);
    System.out.println("mixed " + (Integer.MAX_VALUE + 1L) + " " + (Integer.MIN_VALUE - 1L) + " " + (Integer.MAX_VALUE * 2)
                       + " " + ((long) Integer.MAX_VALUE * 2) + " " + (0x7fffffff + 0x7fffffff) + " "
                       + (char) ('a' + 1) + " " + ('a' + 1) + " " + (short) 0x18000 + " " + (byte) 0x1ff);
    System.out.println("compare " + (Integer.MIN_VALUE < Integer.MAX_VALUE) + " " + (Long.MIN_VALUE < 0) + " "
                       + (0xFFFFFFFFL == -1) + " " + (0xFFFFFFFF == -1) + " " + ((long) -1 == 0xFFFFFFFFFFFFFFFFL) + " "
                       + (Integer.MIN_VALUE == -Integer.MIN_VALUE) + " " + (Long.MIN_VALUE / -1 == Long.MIN_VALUE));
  }
}
