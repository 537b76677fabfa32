// A decrement of a float or double inside a statement that the compiler
// copies (a return reached both after a switch and by falling through):
// the copy and the original share the decrement, and lowering the first
// of them turned the second into an increment.
public class DecrementInCopiedStatement {
  static float f = 0.0f;
  static double d = 0.0;
  float g = 10.0f;

  static double staticFloat(int k) {
    switch (k) {
      case 2:
        break;
      case 0:
        break;
    }
    return 0.0d * (f--);
  }

  static double staticDouble(int k) {
    switch (k) {
      case 1:
        d -= 0.5;
        break;
      case 3:
        break;
    }
    return 2.0 * (d -= 1.5);
  }

  double instanceFloat(int k) {
    switch (k) {
      case 5:
        break;
      case 0:
        g += 2.0f;
        break;
    }
    return (g--) + (g -= 0.25f);
  }

  static double local(int k, double x) {
    float y = (float) x;
    switch (k) {
      case 4:
        break;
      case 7:
        break;
    }
    return (y--) * 3.0 + y;
  }

  public static void main(String[] args) {
    DecrementInCopiedStatement m = new DecrementInCopiedStatement();
    for (int k = 0; k < 8; k++) {
      double a = staticFloat(k);
      double b = staticDouble(k);
      double c = m.instanceFloat(k);
      double e = local(k, k * 1.5);
      System.out.println(k + ": " + a + " " + f + " " + b + " " + d + " " + c + " " + m.g + " " + e);
    }
  }
}
