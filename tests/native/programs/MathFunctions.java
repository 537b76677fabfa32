// The functions of java.lang.Math that the tests' library has (sqrt,
// abs, floor, round, min, max) on values where the library computes
// java's answer (square roots that are exact, floors and roundings away
// from the library's own limits): their double arithmetic must give
// java's bits, also inside expressions, where the operand and the result
// of each call are doubles.
public class MathFunctions {
  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  public static void main(String[] args) {
    double z = args.length;
    double[] v = {0.0, 4.9E-324, 2.2250738585072014E-308, 1e-300, 0.1, 0.5, 1.0, 1.0000000000000002, 2.0, 3.0, 10.0,
                  1e16, 9007199254740993.0, 1.7976931348623157E308, -1.0, -2.5, 1.0 / z, -1.0 / z, z / z, 2.5, 3.5,
                  -3.5, -0.75, 1e300 * 10, -1e-300};
    for (int i = 0; i < v.length; i++) {
      double x = v[i];
      long fl = Double.doubleToLongBits(Math.floor(x)), ab = Double.doubleToLongBits(Math.abs(x));
      long abn = Double.doubleToLongBits(Math.abs(-x)), r = Math.round(x);
      System.out.println(i + ": " + fl + " " + ab + " " + abn + " " + r);
    }
    double[] w = {0.0, -0.0, 1.0, -1.0, 1.0 / z, -1.0 / z, z / z, 4.9E-324, 2.5};
    for (int i = 0; i < w.length; i++)
      for (int j = 0; j < w.length; j++) {
        long mn = Double.doubleToLongBits(Math.min(w[i], w[j])), mx = Double.doubleToLongBits(Math.max(w[i], w[j]));
        System.out.println("minmax " + i + " " + j + " " + mn + " " + mx);
      }
    double[] squares = {0.0, -0.0, 1.0, 4.0, 0.25, 2.25, 6.25E-2, 1e-300 * 1e-10, 1.0 / z, z / z, -4.0, 9.0E20,
                        1.5 * 1.5 * 1024 * 1024, 2.2250738585072014E-308 * 4};
    for (int i = 0; i < squares.length; i++) show("sqrt " + i, Math.sqrt(squares[i]));
    // Inside expressions.
    double a = 1e-150, b = 1.7976931348623157E308, three = 3.0, four = 4.0;
    show("root of product", Math.sqrt(a * a * 16));
    show("root of overflow", Math.sqrt(b * b));
    show("root of underflow", Math.sqrt(a * a * a));
    show("roots sum", Math.sqrt(three * three + four * four) * 0.1);
    show("abs of product", Math.abs(-b * 10) - b);
    show("abs inside", Math.abs(-a * a) * 1e300);
    show("floor of product", Math.floor(v[4] * 30));
    show("floor of overflow", Math.floor(b * 2) - b);
    show("round of sum", Math.round(v[4] + v[4] + v[4]));
    show("min of products", Math.min(b * 2, -b * 2));
    show("max of underflows", Math.max(-a * a, a * a * -1));
  }
}
