// Compares of doubles and floats with the constants 0.0 and 1.0, the
// constant on either side, under every relation: NaN, signed zeros,
// infinities, denormals and the neighbours of 1.0 included.
public class UnitConstantCompares {
  static String d(double x) {
    return (x < 0.0 ? "<" : "") + (x <= 0.0 ? "l" : "") + (x > 0.0 ? ">" : "") + (x >= 0.0 ? "g" : "")
        + (x == 0.0 ? "=" : "") + (x != 0.0 ? "!" : "") + " " + (0.0 < x ? "<" : "") + (0.0 <= x ? "l" : "")
        + (0.0 > x ? ">" : "") + (0.0 >= x ? "g" : "") + (0.0 == x ? "=" : "") + (0.0 != x ? "!" : "") + " "
        + (x < 1.0 ? "<" : "") + (x <= 1.0 ? "l" : "") + (x > 1.0 ? ">" : "") + (x >= 1.0 ? "g" : "")
        + (x == 1.0 ? "=" : "") + (x != 1.0 ? "!" : "") + " " + (1.0 < x ? "<" : "") + (1.0 <= x ? "l" : "")
        + (1.0 > x ? ">" : "") + (1.0 >= x ? "g" : "") + (1.0 == x ? "=" : "") + (1.0 != x ? "!" : "");
  }

  static String f(float x) {
    return (x < 0.0f ? "<" : "") + (x <= 0.0f ? "l" : "") + (x > 0.0f ? ">" : "") + (x >= 0.0f ? "g" : "")
        + (x == 0.0f ? "=" : "") + (x != 0.0f ? "!" : "") + " " + (1.0f < x ? "<" : "") + (1.0f <= x ? "l" : "")
        + (1.0f > x ? ">" : "") + (1.0f >= x ? "g" : "") + (1.0f == x ? "=" : "") + (1.0f != x ? "!" : "");
  }

  // A sum compared at once: the value on the x87 stack, not yet stored.
  static int inside(double x, double y) {
    int n = 0;
    if (x * x + y * y <= 1.0) n++;
    if (x * y + y < 0.0) n += 2;
    if (x + y == 1.0) n += 4;
    return n;
  }

  public static void main(String[] args) {
    double[] v = {0.0 / 0.0, -0.0, 0.0, 1.0, -1.0, 0.5, 1.0 / 0.0, -1.0 / 0.0, 4.9E-324, -4.9E-324,
                  1.0000000000000002, 0.9999999999999999, 1.7976931348623157E308};
    for (int i = 0; i < v.length; i++)
      System.out.println(i + " " + d(v[i]) + " | " + f((float) v[i]) + " | " + inside(v[i], v[i])
                         + " " + inside(v[i], 0.5) + " " + inside(1e200, v[i]));
  }
}
