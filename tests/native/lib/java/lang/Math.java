package java.lang;

public final class Math {
  private Math() {}

  public static int abs(int a) {
    return a < 0 ? -a : a;
  }

  public static long abs(long a) {
    return a < 0 ? -a : a;
  }

  public static double abs(double a) {
    return a <= 0.0 ? 0.0 - a : a;
  }

  public static int min(int a, int b) {
    return a <= b ? a : b;
  }

  public static int max(int a, int b) {
    return a >= b ? a : b;
  }

  public static long min(long a, long b) {
    return a <= b ? a : b;
  }

  public static long max(long a, long b) {
    return a >= b ? a : b;
  }

  public static double min(double a, double b) {
    if (a != a) return a;
    if (a == 0.0 && b == 0.0) return 1 / a < 0 ? a : b;
    return a <= b ? a : b;
  }

  public static double max(double a, double b) {
    if (a != a) return a;
    if (a == 0.0 && b == 0.0) return 1 / a > 0 ? a : b;
    return a >= b ? a : b;
  }

  public static long round(double a) {
    return (long) floor(a + 0.5);
  }

  public static double floor(double a) {
    if (a != a || a == Double.POSITIVE_INFINITY || a == Double.NEGATIVE_INFINITY) return a;
    if (a >= 4503599627370496.0 || a <= -4503599627370496.0) return a;
    long l = (long) a;
    double f = l;
    return f > a ? f - 1 : f;
  }

  // Newton's iteration from above; calls of sqrt compile to the
  // processor's square root.
  public static double sqrt(double a) {
    if (a != a || a < 0) return Double.NaN;
    if (a == 0 || a == Double.POSITIVE_INFINITY) return a;
    double x = a > 1 ? a : 1;
    for (int i = 0; i < 2000; i++) {
      double y = (x + a / x) / 2;
      if (y >= x) break;
      x = y;
    }
    return x;
  }
}
