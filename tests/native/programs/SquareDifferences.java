// Differences of squares, of absolute values and of joins of such values:
// such a difference of two doubles of +0.0 or more never leaves the double
// range, while a join that may be negative (or a difference used again
// before it is stored) must still give java's infinities.
public class SquareDifferences {
  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  // The iteration of a Mandelbrot point, with the values it reaches kept.
  static double orbit(double cr, double ci, int limit) {
    double zr = 0, zi = 0, last = 0;
    for (int k = 0; k < limit; k++) {
      double t = zr * zr - zi * zi + cr;
      zi = 2 * zr * zi + ci;
      zr = t;
      last = last * 0.5 + t;
    }
    return last + zr + zi;
  }

  // A join of a square and of a constant that may be negative.
  static double joined(double start, double x, double y, boolean square) {
    double r = start;
    if (square) r = x * x;
    return (r - y * y) * 0.5;
  }

  // A join of squares only (the loop's own join included).
  static double squares(double[] v) {
    double r = 0.0, s = 0.0;
    for (int i = 0; i < v.length; i++) {
      double d = (r - s) * 0.25;
      show("  squares step " + i, d);
      r = v[i] * v[i];
      s = v[v.length - 1 - i] * v[v.length - 1 - i];
    }
    return (r - s) * 4.0;
  }

  public static void main(String[] args) {
    double[] v = {1e200, 1.3e154, 1e154, 1e-160, 0.9e-160, 4.9E-324, 1.7976931348623157E308, 3.0, -2.5, 0.0};
    double big = 1.7976931348623157E308;
    for (int i = 0; i < v.length; i++)
      for (int j = 0; j < v.length; j++) {
        double a = v[i] * v[i], b = v[j] * v[j];
        double d = a - b;
        show("sq " + i + " " + j, d);
        show("sq*2 " + i + " " + j, (a - b) * 2.0);
        show("sq+max " + i + " " + j, a - b + big);
        show("abs " + i + " " + j, (Math.abs(v[i]) - Math.abs(v[j])) * 1e300);
        show("absq " + i + " " + j, (v[i] * v[i] - Math.abs(v[j])) / 1e-300);
      }
    show("orbit near", orbit(-0.75, 0.1, 50));
    show("orbit escape", orbit(1e77, 1e77, 4));
    show("orbit huge", orbit(1e150, -1e150, 3));
    show("orbit tiny", orbit(1e-170, 1e-170, 5));
    show("joined neg", joined(-big, 1e154, 1e154, false));
    show("joined sq", joined(-big, 1.3e154, 1e154, true));
    show("joined nz", joined(-0.0, 0.0, 0.0, false));
    show("squares", squares(v));
  }
}
