// Quotients of sums of multiples: (a*6 + b*3) / 3 equals a*2 + b while the
// sum stays in range (bounded by the tests before it), and differs once a
// product wraps around (a = 2^30 makes a*6 wrap to -2^31).
public class ExactDivision {
  static int[] edges = {0, 1, -1, 7, -1000, 1000, 0x40000000, -0x40000000, 0x15555556, Integer.MAX_VALUE,
                        Integer.MIN_VALUE};

  static int bounded(int a, int b) {
    if (a < -1000 || a > 1000 || b < -1000 || b > 1000) return -1;
    return (a * 6 + b * 3) / 3 + (a * 6 - b * 9) / -3 + (b * (a * 10)) / 5 + (a * 4 + 8) / 4;
  }

  static long boundedLong(long a, long b) {
    if (a < -1000 || a > 1000 || b < -1000 || b > 1000) return -1;
    return (a * 6 + b * 3) / 3 + (b * (a * 10)) / 5;
  }

  static int wrapping(int a, int b) { return (a * 6 + b * 3) / 3 + (b * (a * 10)) / 5; }

  public static void main(String[] args) {
    int sum = 0;
    for (int a = -1000; a <= 1000; a += 37)
      for (int b = -1000; b <= 1000; b += 41) sum = sum * 31 + bounded(a, b);
    System.out.println("bounded " + sum);
    long lsum = 0;
    for (int a = -1000; a <= 1000; a += 53)
      for (int b = -1000; b <= 1000; b += 59) lsum = lsum * 31 + boundedLong(a, b);
    System.out.println("bounded long " + lsum);
    for (int i = 0; i < edges.length; i++)
      for (int j = 0; j < edges.length; j++)
        System.out.println(edges[i] + " " + edges[j] + ": " + bounded(edges[i], edges[j]) + " "
                           + wrapping(edges[i], edges[j]));
  }
}
