// Double products and quotients whose values live in memory (used more
// than once, across a loop's turns) and whose operands were rounded just
// before: results in the denormal range (where the product is computed a
// second time), just under the least normal, overflowing, NaN and -0.0;
// a variable multiplied into itself; products of a doubled value.
public class ProductsInMemory {
  static final double[] VALUES = {
    1.5E-323, 0.16666666666666669, 2.5E-323, 0.1, 4.4E-323, 0.16666666666666666,
    1.3998954277548281E-301, 1.8889465931478579E22, 4.9E-324, 2.2250738585072014E-308,
    2.677833058089433e-154, 8.309232914223322e-155, 7.482952125554108e-218, 3.363012916152999e+90,
    1e308, -1e308, 1.7976931348623157E308, -0.0, 0.0, 3.0, -0.5, 1e-160, 1e160,
    Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, 1.4916681462400413E-154,
  };

  static long bits(double d) {
    return Double.doubleToLongBits(d);
  }

  // Both products read twice: in the condition and in the body.
  static long squares(double zr, double zi, double cr, double ci, int limit) {
    long h = 0;
    int k = 0;
    while (k < limit && zr * zr + zi * zi <= 4.0) {
      double t = zr * zr - zi * zi + cr;
      zi = 2 * zr * zi + ci;
      zr = t;
      h = h * 31 + bits(zr) + bits(zi);
      k++;
    }
    return h * 31 + k;
  }

  // A variable multiplied (and divided) into itself turn by turn.
  static long decay(double x, double y, int n) {
    long h = 0;
    for (int i = 0; i < n; i++) {
      x = x * y;
      double q = x / y;
      h = h * 31 + bits(x) + bits(q) + bits(q * x);
    }
    return h;
  }

  // The product of a doubled value (rounded through memory first) with a
  // value in memory, kept for two uses.
  static long doubled(double a, double b) {
    double p = 2 * a * b;
    double q = (a + a) * b;
    double r = b / (a * 4);
    return ((bits(p) * 31 + bits(q)) * 31 + bits(r)) * 31 + bits(p + q + r);
  }

  // Products of array elements kept in locals across a loop.
  static long elements(double[] v) {
    long h = 0;
    for (int i = 0; i + 1 < v.length; i++) {
      double p = v[i] * v[i + 1];
      double q = v[i + 1] / v[i];
      double s = p * q;
      h = h * 31 + bits(p) + bits(q) + bits(s) + (p < q ? 1 : 0);
    }
    return h;
  }

  public static void main(String[] args) {
    double[] v = VALUES;
    for (int i = 0; i < v.length; i++) {
      for (int j = 0; j < v.length; j++) {
        long h = decay(v[i], v[j], 4) * 31 + doubled(v[i], v[j]);
        h = h * 31 + squares(v[i], v[j], v[j] * 0.5, v[i] * 0.25, 6);
        System.out.println(i + " " + j + " " + h);
      }
    }
    System.out.println("elements " + elements(v));
    double[] tiny = {1e-160, 3e-160, 7e-165, 2.2250738585072014E-308, 0.5, 1.4916681462400413E-154, 1e-300};
    System.out.println("tiny " + elements(tiny));
    System.out.println("mandel " + squares(0, 0, -0.75, 0.1, 200) + " " + squares(1e-162, 1e-162, 1e-170, -1e-170, 50));
  }
}
