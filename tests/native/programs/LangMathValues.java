// java.lang.Math over many values: the functions java defines exactly
// (rint, IEEEremainder, signum, toRadians, toDegrees, sqrt, floor, ceil,
// abs, round) bit for bit over a table of edges -- NaN, the infinities,
// both zeros, halves, subnormals, the limits -- and random values of every
// exponent; the elementary functions (sin, cos, tan, asin, acos, atan,
// atan2, exp, log, log10, pow) over random values of several ranges, to a
// float's precision (java allows them an error of one unit in the last
// place of the double), their special values bit for bit.
public class LangMathValues {
  static long seed = 0x5DEECE66DL;

  static long next() {
    seed ^= seed << 13;
    seed ^= seed >>> 7;
    seed ^= seed << 17;
    return seed;
  }

  // A value in [0, 1).
  static double unit() {
    return (next() >>> 11) * (1.0 / (1L << 53));
  }

  static String bits(double d) {
    return d != d ? "NaN" : Long.toHexString(Double.doubleToLongBits(d));
  }

  static String near(double d) {
    return d != d ? "NaN" : Float.toString((float) d);
  }

  static final double INF = Double.POSITIVE_INFINITY, NAN = Double.NaN;

  static void exact(double x, double y) {
    System.out.println(bits(x) + " " + bits(y) + ": rint " + bits(Math.rint(x)) + " rem " + bits(Math.IEEEremainder(x, y))
                       + " signum " + bits(Math.signum(x)) + " " + Math.signum((float) x) + " rad "
                       + bits(Math.toRadians(x)) + " deg " + bits(Math.toDegrees(x)) + " sqrt " + bits(Math.sqrt(x))
                       + " floor " + bits(Math.floor(x)) + " ceil " + bits(Math.ceil(x)) + " abs " + bits(Math.abs(x))
                       + " round " + Math.round(x) + " " + Math.round((float) x));
  }

  static void elementary(double x, double y) {
    double u = x - Math.floor(x) - 0.5;  // in [-0.5, 0.5)
    System.out.println(near(x) + " " + near(y) + ": sin " + near(Math.sin(x)) + " cos " + near(Math.cos(x)) + " tan "
                       + near(Math.tan(x)) + " asin " + near(Math.asin(u)) + " acos " + near(Math.acos(u)) + " atan "
                       + near(Math.atan(x)) + " atan2 " + near(Math.atan2(x, y)) + " exp " + near(Math.exp(y))
                       + " log " + near(Math.log(Math.abs(x))) + " log10 " + near(Math.log10(Math.abs(x))) + " pow "
                       + near(Math.pow(Math.abs(x), y)));
  }

  public static void main(String[] args) {
    double[] edges = {0.0, -0.0, INF, -INF, NAN, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                      -0.49999999999999994, 4503599627370495.5, -4503599627370495.5, 4503599627370497.0, 1e300,
                      -1e-300, Double.MIN_VALUE, -Double.MIN_VALUE, 2.2250738585072014E-308, Double.MAX_VALUE,
                      -Double.MAX_VALUE, 1.0, -1.0, 3.0, 7.25, -7.75, 180.0, 360.0, 90.0, Math.PI, -Math.PI / 2,
                      9.223372036854776E18, -9.223372036854776E18, 2147483647.5, -2147483648.5};
    double[] divisors = {1.0, -1.0, 2.0, 0.0, -0.0, INF, -INF, NAN, 0.75, 3.0, Double.MIN_VALUE, 1e-300, 1e300, Math.PI};
    for (int i = 0; i < edges.length; i++)
      for (int j = 0; j < divisors.length; j += 1 + (i % 3)) exact(edges[i], divisors[j]);
    for (int i = 0; i < 150; i++) {
      double x = Double.longBitsToDouble(next()), y = Double.longBitsToDouble(next());
      exact(x, y);
      exact((next() % 2000) / 4.0, (next() % 97) / 8.0);
    }
    double[] special = {0.0, -0.0, INF, -INF, NAN, 1.0, -1.0, 10.0, 100.0, 0.1};
    for (int i = 0; i < special.length; i++) {
      double x = special[i];
      // atan2 of the special values (the first seven) is exact.
      String atan2 = i < 7 ? bits(Math.atan2(x, 1.0)) + " " + bits(Math.atan2(1.0, x)) + " " + bits(Math.atan2(x, x)) + " "
                                 + bits(Math.atan2(-x, -1.0))
                           : near(Math.atan2(x, 1.0)) + " " + near(Math.atan2(1.0, x));
      System.out.println("special " + bits(x) + ": log10 " + bits(Math.log10(x)) + " log " + bits(Math.log(x)) + " atan2 "
                         + atan2 + " asin " + bits(x == 1 ? Math.asin(x) : Math.asin(x * 0))
                         + " acos " + bits(Math.acos(x == 1 ? x : x * 2)) + " atan " + bits(Math.atan(x * 1e300)));
    }
    // Random values: small, around one, large, and of every exponent.
    double[] scale = {20, 2, 2000, 0};
    for (int i = 0; i < 400; i++) {
      double s = scale[i % 4];
      double x = s != 0 ? (unit() - 0.5) * s : Math.pow(10, (int) (unit() * 600) - 300) * (unit() + 0.1);
      double y = (unit() - 0.5) * 16;
      elementary(x, y);
    }
  }
}
