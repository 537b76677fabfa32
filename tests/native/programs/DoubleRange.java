// double results beyond the double range inside an expression: java's
// overflow is an infinity at once and its underflow the nearest denormal
// or zero, however long the expression goes on.
public class DoubleRange {
  static double mulDiv(double a, double b) {
    return a * b / b;
  }

  static double addSub(double a, double b) {
    return a + b - b;
  }

  static double divMul(double a, double b) {
    return a / b * b;
  }

  static double square(double a) {
    return a * a;
  }

  static boolean isInf(double x) {
    return x == 1.0 / 0.0 || x == -1.0 / 0.0;
  }

  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  public static void main(String[] args) {
    double[] v = {1e308, 10.0, 1.7976931348623157E308, 4.9E-324, 2.0, 1e-200, 1e200, 1e-320, 0.5, 3.0};
    show("1e308*10/10", mulDiv(v[0], v[1]));
    show("1e308*10/10 inline", v[0] * v[1] / v[1]);
    show("max+max-max", addSub(v[2], v[2]));
    show("-max-max+max", addSub(-v[2], -v[2]));
    show("min/2*2", divMul(v[3], v[4]));
    show("min/2", v[3] / v[4]);
    System.out.println("min/2==0 " + (v[3] / 2 == 0) + " " + (v[3] / v[4] == 0) + " " + (v[3] * 0.5 == 0));
    show("1e-200^2*1e200", square(v[5]) * v[6]);
    show("1e200^2/1e200", square(v[6]) / v[6]);
    show("1e200^2-1e200^2", square(v[6]) - square(v[6]));
    show("1e200^2*0", square(v[6]) * 0.0);
    boolean squareIsInf = square(v[6]) == 1.0 / 0.0, productIsInf = isInf(v[6] * v[6]);
    System.out.println("compares " + squareIsInf + " " + (v[6] * v[6] == 1.0 / 0.0) + " " + (v[6] * v[6] > v[2]) + " "
                       + productIsInf + " " + (v[5] * v[5] == 0) + " " + (v[5] * v[5] < v[3]));
    System.out.println("toInt " + (int) (v[6] * v[6]) + " " + (long) (v[6] * v[6] / v[6]) + " "
                       + (int) (v[5] * v[5] * v[6] * v[6]));
    show("1e-320*1e-320*1e308", v[7] * v[7] * v[0]);
    show("1e-320/3*3", v[7] / v[9] * v[9]);
    show("1e-320*0.5*2", v[7] * v[8] * v[4]);
    show("min*0.5", v[3] * v[8]);
    show("3min*0.5", 3 * v[3] * v[8]);
    show("-(max*2)", -(v[2] * v[4]));
    show("max*2*0.5", v[2] * v[4] * v[8]);
    show("(max+max)*0.5", (v[2] + v[2]) * v[8]);
    show("max*1.0000000000000002", v[2] * 1.0000000000000002);

    // Sums and products whose values go on: beyond the range of either
    // sign, infinities, NaN and negative zero as operands.
    double[] w = {v[2], -v[2], 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, -0.0, 0.0, 1e-310, v[0]};
    for (int i = 0; i < w.length; i++) {
      for (int j = 0; j < w.length; j++) {
        double a = w[i], b = w[j];
        show("chain " + i + " " + j, (a + b + b) * 0.5 - a + (a * b - b) / 4);
        show("twice " + i + " " + j, (a + a) * 0.25 + (b - a) * 2 - b * 3);
        System.out.println("order " + i + " " + j + " " + (a + b - b < a) + " " + (a * b / b == a) + " "
                           + (int) (a + b - a) + " " + (long) ((a - b) * 2 * 0.5));
      }
    }

    // The same with constant operands, which the compiler may fold.
    double c1 = 1e308, c2 = 10.0, c3 = 4.9E-324, c4 = 1.5E-323, c5 = 0.16666666666666669;
    double k1 = c1 * c2 / c2, k2 = c3 / 2 * 2, k3 = c4 * c5, k4 = c1 + c1 - c1, k5 = 1.3998954277548281E-301;
    double k6 = k5 / 1.8889465931478579E22;
    System.out.println("folded " + Double.doubleToLongBits(k1) + " " + Double.doubleToLongBits(k2) + " "
                       + Double.doubleToLongBits(k3) + " " + Double.doubleToLongBits(k4) + " "
                       + Double.doubleToLongBits(k6) + " " + (c3 / 2 == 0) + " " + (c1 * c2 > c1));

    // Doubling until infinity, halving until zero: every step rounds.
    double x = 1.0;
    int n = 0;
    while (!isInf(x * 2)) {
      x *= 2;
      n++;
    }
    System.out.println("doublings " + n + " " + Double.doubleToLongBits(x));
    x = 1.0;
    n = 0;
    while (x / 2 != 0) {
      x /= 2;
      n++;
    }
    System.out.println("halvings " + n + " " + Double.doubleToLongBits(x));
    x = 3.0;
    n = 0;
    while (x * 0.5 * 0.5 * 4 == x && n < 2000) {
      x *= 0.5;
      n++;
    }
    System.out.println("quarter " + n + " " + Double.doubleToLongBits(x));
    double sum = 0, term = 1e300;
    for (int i = 0; i < 10; i++) {
      sum += term * term / term;
      term *= 10;
    }
    show("sum", sum);
  }
}
