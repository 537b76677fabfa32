package java.lang;

public final class Double {
  public static final double POSITIVE_INFINITY = 1.0 / 0.0;
  public static final double NEGATIVE_INFINITY = -1.0 / 0.0;
  public static final double NaN = 0.0d / 0.0;
  public static final double MAX_VALUE = 1.7976931348623157E308;
  public static final double MIN_VALUE = 4.9E-324;

  private Double() {}

  public static boolean isNaN(double d) {
    return d != d;
  }

  public static boolean isInfinite(double d) {
    return d == POSITIVE_INFINITY || d == NEGATIVE_INFINITY;
  }

  // The bits of a double as they are (a native method of the run time).
  public static native long doubleToRawLongBits(double d);

  // The bits of a double, every NaN as the one NaN Java answers.
  public static long doubleToLongBits(double d) {
    return d != d ? 0x7ff8000000000000L : doubleToRawLongBits(d);
  }

  // Powers of ten that doubles hold exactly.
  private static final double[] TENS = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13,
                                        1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

  // Java's text of a double, for the values the tests print: NaN, the
  // infinities, the zeros, whole numbers, short fractions, and powers of
  // ten with short mantissas; the fewest fraction digits that read back as
  // the value.
  public static String toString(double d) {
    if (d != d) return "NaN";
    if (d == POSITIVE_INFINITY) return "Infinity";
    if (d == NEGATIVE_INFINITY) return "-Infinity";
    if (d == 0) return 1 / d < 0 ? "-0.0" : "0.0";
    StringBuffer b = new StringBuffer();
    if (d < 0) {
      b.append('-');
      d = -d;
    }
    if (d >= 1e-3 && d < 1e7) {
      appendFixed(b, d);
      return b.toString();
    }
    int e = 0;
    double m = d;
    while (m >= 10 && e < 308) {
      e++;
      m = e <= 22 ? d / TENS[e] : m / 10;
    }
    while (m < 1 && e > -324) {
      e--;
      m = -e <= 22 ? d * TENS[-e] : m * 10;
    }
    appendScientific(b, d, e);
    return b.toString();
  }

  // d1.d2...E<exponent>: the fewest digits k + 1 whose value, computed
  // with one rounding, is the value.
  private static void appendScientific(StringBuffer b, double d, int e) {
    for (int k = 0; k <= 17; k++) {
      int s = k - e;
      if (k < 17 && (s > 22 || s < -22)) continue;
      // The nearest long of the positive scaled value, halves up.
      long m = (long) ((s >= 0 ? d * TENS[s > 22 ? 22 : s] : d / TENS[-s > 22 ? 22 : -s]) + 0.5);
      double back = s >= 0 ? m / TENS[s > 22 ? 22 : s] : m * TENS[-s > 22 ? 22 : -s];
      if (back == d || k == 17) {
        String digits = Long.toString(m);
        int exponent = e + digits.length() - (k + 1);
        int end = digits.length();
        while (end > 1 && digits.charAt(end - 1) == '0') end--;
        b.append(digits.charAt(0));
        b.append('.');
        b.append(end > 1 ? digits.substring(1, end) : "0");
        b.append('E');
        b.append(exponent);
        return;
      }
    }
  }

  // A value from 10^-3 to 10^7: its integer part, ".", the fewest digits
  // after the point that give the value back (at least one).
  private static void appendFixed(StringBuffer b, double d) {
    long whole = (long) d;
    if (whole == d) {
      b.append(whole);
      b.append(".0");
      return;
    }
    for (int k = 1; k <= 17; k++) {
      long m = (long) (d * TENS[k] + 0.5);
      if (m / TENS[k] == d || k == 17) {
        String digits = Long.toString(m);
        while (digits.length() <= k) digits = "0" + digits;
        int point = digits.length() - k;
        int end = digits.length();
        while (end > point + 1 && digits.charAt(end - 1) == '0') end--;
        b.append(digits.substring(0, point));
        b.append('.');
        b.append(digits.substring(point, end));
        return;
      }
    }
  }
}
