// Quotients by constant powers of two, which the compiler may take as
// products by the exact reciprocal: the results must be java's to the
// bit, for denormal dividends and results, results that round at the
// least normal, zeros of both signs, infinities and NaN; divisors whose
// reciprocal is no double (2^-1074, 2^-149f) and other constants stay
// quotients.
public class QuotientsByPowersOfTwo {
  static final double[] DIVIDENDS = {
    0.0, -0.0, 1.0, -1.0, 3.0, 1.0 / 3.0, 0.1, -7.5, 123456789.0, 1e300, -1e-300,
    Double.MAX_VALUE, -Double.MAX_VALUE, Double.MIN_VALUE, -Double.MIN_VALUE,
    1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0,
    Double.longBitsToDouble(0x0010000000000000L),  // least normal
    Double.longBitsToDouble(0x0010000000000001L),
    Double.longBitsToDouble(0x001FFFFFFFFFFFFFL),
    Double.longBitsToDouble(0x000FFFFFFFFFFFFFL),  // largest denormal
    Double.longBitsToDouble(0x0000000000000003L),
    Double.longBitsToDouble(0x0020000000000001L),
    Double.longBitsToDouble(0x0020000000000003L),
    Double.longBitsToDouble(0x002FFFFFFFFFFFFFL),
    Double.longBitsToDouble(0x7FE0000000000001L),
    Double.longBitsToDouble(0x3FF0000000000001L),
  };

  static final float[] FLOAT_DIVIDENDS = {
    0.0f, -0.0f, 1.0f, -3.0f, 0.1f, Float.MAX_VALUE, Float.MIN_VALUE, -Float.MIN_VALUE,
    1.0f / 0.0f, 0.0f / 0.0f,
    Float.intBitsToFloat(0x00800000), Float.intBitsToFloat(0x00800001), Float.intBitsToFloat(0x00FFFFFF),
    Float.intBitsToFloat(0x007FFFFF), Float.intBitsToFloat(0x00000003), Float.intBitsToFloat(0x01000003),
    Float.intBitsToFloat(0x7F000001),
  };

  static long check = 0;

  static void see(double d) {
    check = check * 31 + Double.doubleToRawLongBits(d);
    System.out.print(Long.toString(Double.doubleToRawLongBits(d), 16));
    System.out.print(' ');
  }

  static void seeF(float f) {
    check = check * 31 + Float.floatToRawIntBits(f);
    System.out.print(Integer.toString(Float.floatToRawIntBits(f), 16));
    System.out.print(' ');
  }

  static void doubles(double x) {
    see(x / 2.0);
    see(x / 4.0);
    see(x / 0.5);
    see(x / 0.25);
    see(x / -8.0);
    see(x / 1024.0);
    see(x / 16777216.0);
    see(x / 9.5367431640625E-7);                   // 2^-20
    see(x / 8.98846567431158E307);                 // 2^1023: reciprocal denormal
    see(x / 2.2250738585072014E-308);              // 2^-1022
    see(x / 4.9E-324);                             // 2^-1074: no reciprocal
    see(x / 3.0);
    see(x / -0.0);
    see((x * 3.0) / 4.0);                          // rounded product, then the quotient
    see((x / 4.0) * 3.0);
    double y = x;
    y /= 64.0;
    see(y);
    System.out.println();
  }

  static void floats(float x) {
    seeF(x / 2.0f);
    seeF(x / 0.125f);
    seeF(x / -1024.0f);
    seeF(x / 1.17549435E-38f);                     // 2^-126
    seeF(x / 1.4E-45f);                            // 2^-149: no float reciprocal
    seeF(x / 3.0f);
    seeF((float) (x / 4.0));                       // double quotient narrowed
    float y = x;
    y /= 8.0f;
    seeF(y);
    System.out.println();
  }

  public static void main(String[] args) {
    for (int i = 0; i < DIVIDENDS.length; i++) doubles(DIVIDENDS[i]);
    for (int i = 0; i < FLOAT_DIVIDENDS.length; i++) floats(FLOAT_DIVIDENDS[i]);
    // In a loop, where the divisor's reciprocal may stay loaded.
    double s = 0.0;
    double d = 1.0;
    for (int k = 0; k < 1100; k++) {
      d = d / 2.0;
      s = s + d / 1024.0;
      if (k % 97 == 0) see(d);
    }
    see(s);
    float f = 1.0f;
    for (int k = 0; k < 160; k++) {
      f = f / 2.0f;
      if (k % 13 == 0) seeF(f);
    }
    seeF(f);
    System.out.println();
    System.out.println(check);
  }
}
