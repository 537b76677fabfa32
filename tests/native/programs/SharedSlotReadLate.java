// A float widened to double (its only use a product) whose reading the
// code generator moves to the product, past the other operand's code: the
// other operand rounds a double to float through a frame slot, and that
// slot was the one the float's copy lived in (their lifetimes, triad by
// triad, do not overlap).  The product read the rounded value instead.
public class SharedSlotReadLate {
  static long mix(long h, double v) {
    return h * 31 + Double.doubleToLongBits(v);
  }

  // g * (long) (float) p: g read only at the multiply.
  static long product(double p, float g) {
    long h = 5;
    h = h * 31 + Double.doubleToLongBits(((double) g * (double) ((long) (float) p)));
    return h;
  }

  // The same with the operands the other way round, and with a quotient.
  static long others(double p, float g) {
    long h = mix(0, (double) ((long) (float) p) * (double) g);
    h = mix(h, (double) g / (double) ((int) (float) p));
    h = mix(h, (double) g + (double) ((float) p));
    return h;
  }

  // In a loop, with the copy of g changed on the way.
  static long loop(double p, float g, int n) {
    long h = 0;
    float f = g;
    for (int i = 0; i < n; i++) {
      h = mix(h, (double) f * (double) ((long) (float) (p + i)));
      f = f * 0.5f;
    }
    return h;
  }

  public static void main(String[] args) {
    double[] ps = { Double.NEGATIVE_INFINITY, 2147483648.0, 1e-320, 8.98846567431158E307, -3.5, 1e30 };
    float[] gs = { 1.8446744E19f, 0.0f, 1.0f, -2.5f };
    for (int a = 0; a < ps.length; a++)
      for (int b = 0; b < gs.length; b++)
        System.out.println(product(ps[a], gs[b]) + " " + others(ps[a], gs[b]) + " " + loop(ps[a], gs[b], 3));
  }
}
