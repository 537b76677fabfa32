// float and double: NaN compares, -0.0, infinities, casts of NaN,
// infinities and large values to int and long.
public class FloatArith {
  static double[] values = {0.0, -0.0, 1.5, -1.5, 2.5e9, -2.5e9, 1e19, -1e19, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0,
                            2147483647.5, -2147483648.5, 9.3e18};

  static String cmp(double a, double b) {
    return (a < b ? "<" : "") + (a <= b ? "<=" : "") + (a == b ? "==" : "") + (a != b ? "!=" : "")
           + (a >= b ? ">=" : "") + (a > b ? ">" : "");
  }

  public static void main(String[] args) {
    for (int i = 0; i < values.length; i++) {
      double d = values[i];
      float f = (float) d;
      System.out.println(d + " -> int " + (int) d + ", long " + (long) d + ", float->int " + (int) f + ", float->long "
                         + (long) f);
    }
    double nan = values[10], zero = values[0], negZero = values[1];
    System.out.println("nan: " + cmp(nan, nan) + " " + cmp(nan, 1.0) + " " + cmp(1.0, nan) + " "
                       + Double.isNaN(nan) + " " + (nan != nan));
    System.out.println("zeros: " + cmp(zero, negZero) + " " + (1 / zero) + " " + (1 / negZero) + " " + negZero + " "
                       + (zero * -1) + " " + (negZero + 0.0) + " " + Math.abs(negZero));
    double inf = values[8];
    System.out.println("inf: " + (inf - inf) + " " + (inf * 0) + " " + (inf + 1) + " " + (-inf) + " "
                       + Double.isInfinite(inf) + " " + cmp(inf, Double.MAX_VALUE));
    System.out.println("min max: " + Math.min(zero, negZero) + " " + Math.max(zero, negZero) + " " + Math.min(1.0, nan));
    double third = values[2] / 4.5;
    System.out.println("fractions: " + (values[2] * 2) + " " + (values[3] / 4) + " " + 0.1 + " " + (0.25 + values[2])
                       + " " + (float) 0.75 + " " + (values[2] / 1000) + " " + third * 3);
    System.out.println("big: " + 1e7 + " " + 12345678.0 + " " + 1e20 + " " + 1.5e-5 + " " + 100.0 + " " + -2.5e10);
    System.out.println("sqrt: " + Math.sqrt(values[2] * 6) + " " + Math.sqrt(16.0) + " " + Math.sqrt(-1.0) + " "
                       + Math.sqrt(values[1]));
    float fsum = 0;
    for (int i = 0; i < 10; i++) fsum += 0.5f;
    double dsum = 0;
    for (int i = 1; i <= 100; i++) dsum += i * 0.25;
    System.out.println("sums: " + fsum + " " + dsum + " " + (int) (dsum * 3.0));
  }
}
