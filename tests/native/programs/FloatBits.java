// Every arithmetic operation, conversion and comparison of float and
// double over a table of edge values (zeros, denormals, the normal
// limits, values whose products and quotients round twice on a machine
// that rounds to 53 bits first, the largest values, infinities, NaN),
// printed as bit patterns so that java's results are matched bit for bit.
public class FloatBits {
  static final double[] D = {0.0, -0.0, 4.9E-324, 1.5E-323, 2.5E-323, 2.225073858507201E-308, 2.2250738585072014E-308,
                             1.3998954277548281E-301, 1e-200, -1e-160, 0.1, 0.16666666666666669, 0.3333333333333333,
                             0.5000000000000001, 1.0, 1.0000000000000002, -1.5, 2.0, 3.0, 9007199254740992.0,
                             1.8889465931478579E22, 1e160, 1e308, 1.7976931348623157E308, -1.7976931348623157E308,
                             1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0};
  static final float[] F = {0.0f, -0.0f, 1.4E-45f, 2.8E-45f, 1.1754942E-38f, 1.17549435E-38f, 1e-30f, 1e-20f, 0.1f,
                            0.33333334f, 0.5f, 1.0f, 1.0000001f, 1.1f, -1.5f, 2.0f, 3.0f, 7.0f, 16777216.0f,
                            16777218.0f, 1e20f, 1e30f, 3.4028235E38f, -3.4028235E38f, 1.0f / 0.0f, -1.0f / 0.0f,
                            0.0f / 0.0f};

  // The six comparisons as one word: < <= == != >= >, each 1 or 0.
  static String compares(double a, double b) {
    return "" + (a < b ? 1 : 0) + (a <= b ? 1 : 0) + (a == b ? 1 : 0) + (a != b ? 1 : 0) + (a >= b ? 1 : 0)
           + (a > b ? 1 : 0);
  }

  static String compares(float a, float b) {
    return "" + (a < b ? 1 : 0) + (a <= b ? 1 : 0) + (a == b ? 1 : 0) + (a != b ? 1 : 0) + (a >= b ? 1 : 0)
           + (a > b ? 1 : 0);
  }

  static void doubles() {
    for (int i = 0; i < D.length; i++)
      for (int j = 0; j < D.length; j++) {
        double a = D[i], b = D[j];
        String c = compares(a, b);
        System.out.println("d " + i + " " + j + ": " + Double.doubleToLongBits(a + b) + " "
                           + Double.doubleToLongBits(a - b) + " " + Double.doubleToLongBits(a * b) + " "
                           + Double.doubleToLongBits(a / b) + " " + Double.doubleToLongBits(a % b) + " " + c);
      }
  }

  static void floats() {
    for (int i = 0; i < F.length; i++)
      for (int j = 0; j < F.length; j++) {
        float a = F[i], b = F[j];
        String c = compares(a, b);
        System.out.println("f " + i + " " + j + ": " + Float.floatToIntBits(a + b) + " " + Float.floatToIntBits(a - b)
                           + " " + Float.floatToIntBits(a * b) + " " + Float.floatToIntBits(a / b) + " "
                           + Float.floatToIntBits(a % b) + " " + c);
      }
  }

  static void conversions() {
    for (int i = 0; i < D.length; i++) {
      double d = D[i];
      System.out.println("d " + i + ": " + Float.floatToIntBits((float) d) + " " + (int) d + " " + (long) d + " "
                         + Double.doubleToLongBits(-d));
    }
    for (int i = 0; i < F.length; i++) {
      float f = F[i];
      System.out.println("f " + i + ": " + Double.doubleToLongBits((double) f) + " " + (int) f + " " + (long) f + " "
                         + Float.floatToIntBits(-f));
    }
    int[] ints = {0, 1, -1, 16777216, 16777217, 16777219, -16777217, 33554435, 2147483647, -2147483648, 123456789};
    for (int i = 0; i < ints.length; i++) {
      int n = ints[i];
      System.out.println("i " + n + ": " + Float.floatToIntBits((float) n) + " " + Double.doubleToLongBits((double) n));
    }
    long[] longs = {0L, 1L, -1L, 9007199254740993L, 9007199254740995L, -9007199254740993L, 18014398509481987L,
                    9223372036854775807L, -9223372036854775808L, 72057594037927937L, 4611686018427387905L,
                    16777217L, 1234567890123456789L};
    for (int i = 0; i < longs.length; i++) {
      long n = longs[i];
      System.out.println("l " + n + ": " + Float.floatToIntBits((float) n) + " " + Double.doubleToLongBits((double) n));
    }
  }

  public static void main(String[] args) {
    doubles();
    floats();
    conversions();
  }
}
