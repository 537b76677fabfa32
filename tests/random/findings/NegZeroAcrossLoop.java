// Found while mending NaNLoopInvariant: a double local that is 0.0 on
// entry to a loop and -0.0 after its body; where the two states met at the
// loop head, the optimiser took them for one known value (0.0 == -0.0), and
// 1 / x became -Infinity in every trip, the first one too.
public class NegZeroAcrossLoop {
  static String sign(double d) {
    return d != d ? "nan" : d > 0 ? "pos" : d < 0 ? "neg" : "zero";
  }

  static double forLoop(int n) {
    double x = 0.0;
    double s = 0;
    for (int i = 0; i < n; i++) {
      s += 1 / x;
      x = -0.0;
    }
    return s;
  }

  static double whileLoop(int n) {
    double x = -0.0;
    double s = 0;
    int i = 0;
    while (i < n) {
      s += 1 / x;
      x = 0.0;
      i++;
    }
    return s;
  }

  static float doLoop(int n) {
    float x = 0.0f;
    float s = 0;
    int i = 0;
    do {
      s += 1 / x;
      x = -x;
    } while (++i < n);
    return s;
  }

  static double branch(int k) {
    double x = 0.0;
    if (k > 2) x = -0.0;
    return 1 / x;
  }

  public static void main(String[] args) {
    for (int n = 1; n <= 3; n++) {
      System.out.println(n + " " + sign(forLoop(n)) + " " + sign(whileLoop(n)) + " " + sign(doLoop(n)));
    }
    System.out.println(sign(branch(1)) + " " + sign(branch(5)));
  }
}
