// Integer values that live across floating compares: a counter returned
// after the loop, a call's result, a dividend, each with NaN, infinities
// and ordinary operands; the status word the compare reads must not spoil
// them.
public class IntsAcrossFloatCompares {
  static int counted(double a, double b, int n) {
    int k = 0;
    for (int i = 0; i < n; i++) {
      if (a * i < b) k++;
    }
    return k;
  }

  static int step(int x) {
    return x * 3 + 1;
  }

  static int called(double a, double b, int x) {
    int y = step(x);
    if (a < b) y = y + 5;
    return y * 2;
  }

  static int divided(double a, double b, int x, int d) {
    int y = x + d;
    int z = 0;
    if (a < b) z = 7;
    return y / d + z;
  }

  static int escapes(double cr, double ci, int limit) {
    double zr = 0, zi = 0;
    int k = 0;
    while (k < limit && zr * zr + zi * zi <= 4.0) {
      double t = zr * zr - zi * zi + cr;
      zi = 2 * zr * zi + ci;
      zr = t;
      k++;
    }
    return k;
  }

  static long widened(float a, float b, int n) {
    long s = 0;
    int c = n;
    for (int i = 0; i < n; i++) {
      if (a + i >= b) c += i;
      s += c;
    }
    return s + c;
  }

  public static void main(String[] args) {
    double[] values = {0.0, -0.0, 1.5, -2.25, 1e300, Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY};
    int[] ints = {0, 1, -7, 100, Integer.MAX_VALUE, Integer.MIN_VALUE};
    long sum = 0;
    for (int i = 0; i < values.length; i++)
      for (int j = 0; j < values.length; j++) {
        double a = values[i], b = values[j];
        System.out.println(counted(a, b, 9) + " " + escapes(a / 1e300, b / 1e300, 50) + " "
            + widened((float) a, (float) b, 6));
        for (int x = 0; x < ints.length; x++) {
          sum = sum * 31 + called(a, b, ints[x]);
          sum = sum * 31 + divided(a, b, ints[x], x == 5 ? 3 : x - 2 == 0 ? 5 : x - 2);
        }
      }
    System.out.println(sum);
    for (int y = -4; y <= 4; y++) {
      StringBuffer line = new StringBuffer();
      for (int x = -8; x <= 4; x++) line.append(escapes(x / 4.0, y / 4.0, 30)).append(' ');
      System.out.println(line);
    }
  }
}
