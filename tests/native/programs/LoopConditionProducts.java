// Loops whose condition computes a product, quotient or sum of the loop's
// variables that the body computes again at its head: the body's value is
// the condition's, from the entry and from the previous turn, and must
// round as java rounds (overflow to infinity, denormal results, -0.0, NaN).
public class LoopConditionProducts {
  // The Mandelbrot turn: zr*zr and zi*zi in the condition and the body,
  // zr set from a copy.
  static int mandel(double cr, double ci, double zr, double zi, int limit) {
    int k = 0;
    while (k < limit && zr * zr + zi * zi <= 4.0) {
      double t = zr * zr - zi * zi + cr;
      zi = 2 * zr * zi + ci;
      zr = t;
      k++;
    }
    return k * 1000 + (int) (zr * 10) + (int) (zi * 100);
  }

  static int mandelFloat(float cr, float ci, int limit) {
    float zr = 0, zi = 0;
    int k = 0;
    while (k < limit && zr * zr + zi * zi <= 4.0f) {
      float t = zr * zr - zi * zi + cr;
      zi = 2 * zr * zi + ci;
      zr = t;
      k++;
    }
    return k;
  }

  // The quotient and the difference of the condition again in the body.
  static double quotients(double a, double b, int n) {
    double acc = 0;
    int i = 0;
    while (i < n && a / b < 1e300 && a - b != 0.5) {
      acc += a / b + (a - b);
      a = a * 1.5 + 1e-3;
      b = b * 0.75;
      i++;
    }
    return acc + i;
  }

  // A product that the condition computes on one way into the body only.
  static double oneWay(double x, double y, int n) {
    double s = 0;
    for (int i = 0; i < n; i++) {
      if ((i & 1) == 0 && x * y > 2) s += 1;
      s += x * y;
      x = x + 0.25;
      y = -y;
    }
    return s;
  }

  // Products whose operands are exchanged between the condition and the
  // body, and a product of the start constants on the way in.
  static double exchanged(double x, double y, int n) {
    double s = 0;
    int i = 0;
    x = -0.0;
    while (i < n && x * y >= -1e300) {
      s += y * x + 1 / (x * y);
      x = y;
      y = y * 3 - 1;
      i++;
    }
    return s;
  }

  // Extreme values: the products overflow, underflow or are NaN.
  static String extremes(double z, int n) {
    StringBuffer sb = new StringBuffer();
    double w = z;
    int i = 0;
    while (i < n && !(z * w > 1e308)) {
      double p = z * w;
      sb.append(p).append(' ');
      z = p * 0.5;
      w = w / 3;
      i++;
    }
    return sb.toString();
  }

  static double floats(float a, float b, int n) {
    double total = 0;
    int i = 0;
    while (i < n && a * b < 3.0e38f) {
      float p = a * b;
      total += p;
      a = p + 1.25f;
      b = b * 1.5f;
      i++;
    }
    return total + a;
  }

  public static void main(String[] args) {
    int sum = 0;
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 16; x++) sum = sum * 31 + mandel(x / 5.0 - 2.2, y / 5.0 - 1.1, 0, 0, 60);
    System.out.println("mandel " + sum);
    System.out.println("mandel start " + mandel(0.25, 0.5, 0.3, -0.2, 40) + " " + mandel(-1, 0, -0.0, 0.0, 30));
    System.out.println("mandel nan " + mandel(0.1, 0.1, Double.NaN, 0, 10));
    System.out.println("mandel huge " + mandel(0.1, 0.1, 1e200, 1e200, 10));
    System.out.println("mandelFloat " + mandelFloat(-0.75f, 0.1f, 100) + " " + mandelFloat(0.3f, 0.5f, 50));
    System.out.println("quotients " + quotients(1, 3, 40) + " " + quotients(1e-300, 1e10, 30) + " " + quotients(2, 1.25, 5));
    System.out.println("oneWay " + oneWay(1.5, 2, 9) + " " + oneWay(-3, 1e-200, 7));
    System.out.println("exchanged " + exchanged(1, 2, 8) + " " + exchanged(1, -0.0, 3));
    System.out.println("extremes " + extremes(1e-160, 8));
    System.out.println("extremes " + extremes(1e150, 4) + extremes(3e-155, 6));
    System.out.println("extremes " + extremes(Double.MIN_VALUE, 3));
    System.out.println("extremes " + extremes(-2.2250738585072014E-308, 3));
    System.out.println("floats " + floats(1.5f, 2.5f, 30) + " " + floats(1e-30f, 1e-20f, 5) + " " + floats(-0.0f, 3f, 4));
  }
}
