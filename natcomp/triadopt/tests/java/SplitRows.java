// What the 8-byte splits, integer abs and odd tests must compute: main
// prints "<op> <a> <b> <result>" for long comparisons and logical
// operations on edge values and on random pairs (a fixed seed), and
// "<op> <x> <result>" for Math.abs and the odd test of int values.
import java.util.Random;

public class SplitRows {
  static int le(long a, long b) { return a <= b ? 1 : 0; }
  static int eq(long a, long b) { return a == b ? 1 : 0; }
  static long and(long a, long b) { return a & b; }
  static long or(long a, long b) { return a | b; }
  static long xor(long a, long b) { return a ^ b; }
  static int abs(int x) { return Math.abs(x); }
  static int odd(int x) { return (x & 1) != 0 ? 1 : 0; }

  public static void main(String[] args) {
    long[] edges = {Long.MIN_VALUE, Long.MIN_VALUE + 1, -4294967296L, -4294967295L, -2147483649L, -2147483648L,
                    -1, 0, 1, 2147483647L, 2147483648L, 4294967295L, 4294967296L, 4294967297L,
                    Long.MAX_VALUE - 1, Long.MAX_VALUE, 0x00000001FFFFFFFFL, 0xFFFFFFFF00000000L};
    Random r = new Random(20240229L);
    long[] a = new long[edges.length * edges.length + 300];
    long[] b = new long[a.length];
    int k = 0;
    for (int i = 0; i < edges.length; i++)
      for (int j = 0; j < edges.length; j++) {
        a[k] = edges[i];
        b[k++] = edges[j];
      }
    while (k < a.length) {
      a[k] = r.nextLong();
      // Every fourth pair shares its high half.
      b[k] = (k % 4 == 0) ? (a[k] & 0xFFFFFFFF00000000L) | (r.nextLong() & 0xFFFFFFFFL) : r.nextLong();
      k++;
    }
    for (int i = 0; i < a.length; i++) {
      System.out.println("le " + a[i] + " " + b[i] + " " + le(a[i], b[i]));
      System.out.println("eq " + a[i] + " " + b[i] + " " + eq(a[i], b[i]));
      System.out.println("and " + a[i] + " " + b[i] + " " + and(a[i], b[i]));
      System.out.println("or " + a[i] + " " + b[i] + " " + or(a[i], b[i]));
      System.out.println("xor " + a[i] + " " + b[i] + " " + xor(a[i], b[i]));
    }
    int[] ints = {Integer.MIN_VALUE, Integer.MIN_VALUE + 1, -65536, -3, -2, -1, 0, 1, 2, 3, 65535,
                  Integer.MAX_VALUE - 1, Integer.MAX_VALUE};
    for (int i = 0; i < ints.length; i++) {
      System.out.println("abs " + ints[i] + " " + abs(ints[i]));
      System.out.println("odd " + ints[i] + " " + odd(ints[i]));
    }
  }
}
