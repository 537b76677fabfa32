// Remainders and quotients used inside a larger expression, whose other
// operand is evaluated after them with instructions that overwrite fixed
// registers: a widening to long (its sign extension), a long or int
// multiplication, a division, a shift by a variable count, a call, a
// block copy or clear.  The remainder or quotient (left by the division in
// EDX or EAX) must survive its sibling.
public class FoldedQuotientsAcrossSiblings {
  static int[] table = {3, -1, 4, 1, -5, 9, 2, -6, 5, 3, 5, -8, 9, 7};
  static long[] wide = {10000000000L, -7L, 123456789012L, 0L, -99999999999L, 42L};
  static double[] reals = {0.5, -2.25, 1e10, -3.0, 7.125};
  static int calls;

  static char code(int x) {
    ++calls;
    return (char) (x & 0x7f);
  }

  static int seven(int x) {
    ++calls;
    return 7 * x + calls;
  }

  static long big(int x) {
    ++calls;
    return (long) x * 4000000007L;
  }

  static int sum(int[] a) {
    int s = 0;
    for (int i = 0; i < a.length; i++) s += a[i] * (i + 1);
    return s;
  }

  static int pick(int a, int b) {
    return table[(a & 0x7fffffff) % table.length] + b;
  }

  // One row: every expression over the pair (a, b), b never zero; s a
  // shift count.
  static String row(int a, int b, int s) {
    StringBuffer out = new StringBuffer();
    int len = table.length;
    // The remainder as an index, the element compared with a widened call.
    out.append(table[(a & 0x7fffffff) % len] <= (double) ((long) code(a)) ? 'y' : 'n').append(' ');
    out.append((double) table[(b & 0x7fffffff) % len] * (double) ((long) seven(a))).append(' ');
    // Widening to long beside the remainder or quotient.
    out.append((a % b) + (long) seven(b)).append(' ');
    out.append((a / b) - (long) a).append(' ');
    out.append((int) ((a % b) + (((long) code(b)) << 33 >> 30))).append(' ');
    // A long multiplication beside it.
    out.append((a / b) ^ (int) ((long) a * (long) s >>> 7)).append(' ');
    out.append((a % b) + (long) a * b).append(' ');
    // An int multiplication and a division beside it.
    out.append((a % b) * 31 + (a * b) / (s + 1)).append(' ');
    out.append((a / b) + (b % (s + 2)) * (a / (s + 3))).append(' ');
    // A long division and remainder beside it.
    out.append((a % b) + (int) (wide[(a & 0x7fffffff) % wide.length] / (s + 1L))).append(' ');
    out.append((a / b) - wide[(b & 0x7fffffff) % wide.length] % (b | 1L)).append(' ');
    // A shift by a variable count beside it.
    out.append((a % b) - (a << s)).append(' ');
    out.append((a / b) + (b >>> s) + (a >> (s + 1))).append(' ');
    out.append((a % b) + (wide[s % wide.length] << s)).append(' ');
    // A call beside it.
    out.append((a % b) * 3 + seven(a)).append(' ');
    out.append(pick(a / b, seven(b))).append(' ');
    out.append((a % b) + big(s)).append(' ');
    out.append((a % b) + reals[(s & 0x7fffffff) % reals.length] * code(b)).append(' ');
    // A block clear and copy beside it.
    out.append((a % b) + sum(new int[(s & 7) + 1])).append(' ');
    int[] copy = new int[len];
    System.arraycopy(table, 0, copy, 0, len);
    out.append((a / b) + copy[(a & 0x7fffffff) % len] + sum(copy)).append(' ');
    return out.toString();
  }

  public static void main(String[] args) {
    int[][] pairs = {
      {17, 5, 3}, {-17, 5, 1}, {17, -5, 30}, {-17, -5, 0}, {0, 7, 31},
      {2147483647, 3, 4}, {-2147483648, 3, 2}, {-2147483648, -1, 5}, {1000003, 97, 12},
      {-999999, 1000, 17}, {123456789, -32768, 9}, {5, 2147483647, 6},
    };
    for (int i = 0; i < pairs.length; i++)
      System.out.println(row(pairs[i][0], pairs[i][1], pairs[i][2]));
    System.out.println(calls);
  }
}
