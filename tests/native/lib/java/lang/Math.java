package java.lang;

public final class Math {
  public static final double E = 2.718281828459045;
  public static final double PI = 3.141592653589793;

  // The factors between degrees and radians, the doubles nearest to pi /
  // 180 and 180 / pi: one multiplication, as java's.
  private static final double DEGREES_TO_RADIANS = 0.017453292519943295;
  private static final double RADIANS_TO_DEGREES = 57.29577951308232;

  private Math() {}

  public static int abs(int a) {
    return a < 0 ? -a : a;
  }

  public static long abs(long a) {
    return a < 0 ? -a : a;
  }

  // 0.0 - a turns -0.0 into 0.0; NaN stays.
  public static float abs(float a) {
    return a <= 0.0f ? 0.0f - a : a;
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

  // NaN if either is; -0.0 below 0.0.
  public static float min(float a, float b) {
    if (a != a) return a;
    if (a == 0.0f && b == 0.0f) return 1 / a < 0 ? a : b;
    return a <= b ? a : b;
  }

  public static float max(float a, float b) {
    if (a != a) return a;
    if (a == 0.0f && b == 0.0f) return 1 / a > 0 ? a : b;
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

  // The long nearest to a, halves rounded up: floor(a + 1/2) computed
  // exactly (a + 0.5 itself may round: 0.49999999999999994 + 0.5 is 1.0,
  // 2^52 + 1 + 0.5 is 2^52 + 2).  NaN gives 0, values beyond the longs the
  // nearest limit.
  public static long round(double a) {
    double f = floor(a);
    long r = (long) f;
    return a - f >= 0.5 ? r + 1 : r;
  }

  public static int round(float a) {
    double f = floor(a);
    int r = (int) f;
    return a - f >= 0.5 ? r + 1 : r;
  }

  // The largest whole number not above a; NaN, the infinities, the zeros
  // (-0.0 stays -0.0) and values from 2^52 on, all whole, are themselves.
  public static double floor(double a) {
    if (a != a || a == 0 || a >= 4503599627370496.0 || a <= -4503599627370496.0) return a;
    double f = (long) a;
    return f > a ? f - 1 : f;
  }

  // -floor(-a): from -1 to 0 the result is -0.0, as java's.
  public static double ceil(double a) {
    return -floor(-a);
  }

  // The whole number nearest to a, halves to the even one (the x87 unit's
  // frndint, the run time's native method).
  public static native double rint(double a);

  // 1.0, -1.0, or a itself for the zeros and NaN.
  public static double signum(double a) {
    return a > 0 ? 1.0 : a < 0 ? -1.0 : a;
  }

  public static float signum(float a) {
    return a > 0 ? 1.0f : a < 0 ? -1.0f : a;
  }

  public static double toRadians(double angdeg) {
    return angdeg * DEGREES_TO_RADIANS;
  }

  public static double toDegrees(double angrad) {
    return angrad * RADIANS_TO_DEGREES;
  }

  // x - n * y with n the whole number nearest to x / y, exact (the x87
  // unit's fprem1, the run time's native method).
  public static native double IEEEremainder(double x, double y);

  // The x87 unit's square root (the run time's native method): correctly
  // rounded, NaN below 0, -0.0 for -0.0.
  public static native double sqrt(double a);

  // The elementary functions: where the compiler makes a call of one of
  // them the x87 unit's own instruction, these methods are not reached;
  // otherwise the run time's native methods compute them (the C library's
  // functions of the x87's extended precision, rounded once to a double).
  public static native double sin(double a);

  public static native double cos(double a);

  public static native double tan(double a);

  public static native double asin(double a);

  public static native double acos(double a);

  public static native double atan(double a);

  public static native double atan2(double y, double x);

  public static native double exp(double a);

  public static native double log(double a);

  public static native double log10(double a);

  public static native double pow(double a, double b);
}
