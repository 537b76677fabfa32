// Fields and array elements negated or made absolute in place
// (x = -x, x = Math.abs(x)): the result is stored back where it was read.
public class NegateInPlace {
  static class O {
    double d;
    float f;
    int i;
  }

  static double sd = -2.5;
  static float sf = 0.0f;

  static void negate(O o, double[] a, int k) {
    o.d = -o.d;
    o.f = -o.f;
    o.i = -o.i;
    a[k] = -a[k];
    sd = -sd;
    sf = -sf;
  }

  static void absolute(O o, double[] a, int k) {
    o.d = Math.abs(o.d);
    o.f = Math.abs(o.f);
    a[k] = Math.abs(a[k]);
    sd = Math.abs(sd);
  }

  static String bits(O o, double[] a) {
    return Double.doubleToLongBits(o.d) + " " + Float.floatToIntBits(o.f) + " " + o.i + " "
        + Double.doubleToLongBits(a[0]) + " " + Double.doubleToLongBits(a[1]) + " "
        + Double.doubleToLongBits(sd) + " " + Float.floatToIntBits(sf);
  }

  public static void main(String[] args) {
    O o = new O();
    double[] a = { 0.0, -1.25 };
    for (int round = 0; round < 3; round++) {
      negate(o, a, round & 1);
      System.out.println(bits(o, a));
      if (round == 1) {
        o.d = -0.0;
        o.f = -3.5f;
        o.i = Integer.MIN_VALUE;
      }
    }
    absolute(o, a, 0);
    absolute(o, a, 1);
    System.out.println(bits(o, a));
  }
}
