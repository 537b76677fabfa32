// java.lang.Math's elementary functions (sin, cos, tan, asin, acos, atan,
// atan2, exp, log, pow) with floor, ceil, sqrt, abs, PI and E, as calls
// that the compiler turns into the x87's own instructions: the special
// values bit for bit (zeros with their signs, infinities, NaN, the exact
// cases java defines: pow's table, exp(0), log(1), ...), the others to a
// float's precision (java allows them an error of one unit in the last
// place of the double), also inside expressions and with float operands.
public class LangMath {
  static final double INF = Double.POSITIVE_INFINITY, NAN = Double.NaN;

  static String bits(double d) {
    return d != d ? "NaN" : Long.toHexString(Double.doubleToLongBits(d));
  }

  // A float's precision: the same text wherever the double lies within an
  // error java allows.
  static String near(double d) {
    return Float.toString((float) d);
  }

  public static void main(String[] args) {
    double z = args.length;  // 0, unknown to the compiler
    double[] special = {0.0, -0.0, INF, -INF, NAN, 1.0, -1.0, 0.5, -0.5, 2.0, 1.0 / (z + 3)};
    for (int i = 0; i < special.length; i++) {
      double x = special[i];
      System.out.println("special " + i + ": sin " + bits(Math.sin(x * 0 + x)) + " tan " + bits(Math.tan(x))
                         + " atan " + bits(x != x || x == 0 || x == INF || x == -INF ? Math.atan(x) : 0)
                         + " exp " + bits(x == 0 || x != x || x == INF || x == -INF ? Math.exp(x) : 1)
                         + " log " + bits(x == 1 || x <= 0 || x != x || x == INF ? Math.log(x) : 0)
                         + " cos " + (x == 0 || x != x || x == INF ? bits(Math.cos(x)) : "-")
                         + " floor " + bits(Math.floor(x)) + " ceil " + bits(Math.ceil(x))
                         + " sqrt " + bits(Math.sqrt(x)) + " abs " + bits(Math.abs(x)));
    }
    double[] values = {0.1, 0.5, 1.0, 1.5, 2.0, 3.0, 10.0, 100.0, -0.1, -0.75, -2.5, 1e-5, 1e-300, 1234.5678, -99.25};
    for (int i = 0; i < values.length; i++) {
      double x = values[i];
      System.out.println(x + ": sin " + near(Math.sin(x)) + " cos " + near(Math.cos(x)) + " tan " + near(Math.tan(x))
                         + " atan " + near(Math.atan(x)) + " exp " + near(Math.exp(x)) + " log "
                         + near(Math.log(Math.abs(x))) + " pow " + near(Math.pow(Math.abs(x), 1.5)) + " asin "
                         + near(Math.asin(x / 1235)) + " acos " + near(Math.acos(x / 1235)) + " atan2 "
                         + near(Math.atan2(x, 3 - x)));
    }
    // pow's table: the cases java defines exactly.
    double[] base = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, 0.5, -0.5, INF, -INF, NAN, -8.0};
    double[] expo = {0.0, -0.0, 1.0, -1.0, 2.0, 3.0, -3.0, 0.5, 1.0 / 3, INF, -INF, NAN, 10.0, 1e300};
    for (int i = 0; i < base.length; i++) {
      StringBuffer b = new StringBuffer("pow ").append(base[i]).append(":");
      for (int j = 0; j < expo.length; j++) b.append(' ').append(bits(Math.pow(base[i], expo[j])));
      System.out.println(b);
    }
    // Inside expressions, with loops and float operands; the constants.
    double sum = 0;
    for (int i = 1; i <= 100; i++) sum += Math.sin(i * 0.1) * Math.cos(i * 0.1) + Math.exp(-i * 0.01) * Math.log(i);
    System.out.println("sum " + near(sum) + " " + near(Math.sqrt(2) * Math.sqrt(2) - 2 < 1e-15 ? 1 : 0));
    float f = 0.25f + (float) z;
    System.out.println("float " + near(Math.sin(f)) + " " + Math.abs(-f) + " " + Math.abs(-3 - (int) z) + " "
                       + Math.abs(Long.MIN_VALUE + (long) z) + " " + Math.abs(Integer.MIN_VALUE + (int) z) + " "
                       + near(Math.pow(f, f)) + " " + Math.floor(f * 10) + " " + Math.ceil(-f));
    System.out.println("PI " + Math.PI + " E " + Math.E + " " + bits(Math.atan(1) * 4 - Math.PI) + " "
                       + near(Math.exp(1) - Math.E) + " " + near(Math.log(Math.E)) + " " + near(Math.cos(Math.PI)));
    // A large argument, reduced by the unit.
    System.out.println("large " + near(Math.sin(1e6)) + " " + near(Math.cos(-1e6)) + " " + near(Math.tan(12345.0)));
  }
}
