package java.lang;

public final class Double extends Number implements Comparable {
  public static final double POSITIVE_INFINITY = 1.0 / 0.0;
  public static final double NEGATIVE_INFINITY = -1.0 / 0.0;
  public static final double NaN = 0.0d / 0.0;
  public static final double MAX_VALUE = 1.7976931348623157E308;
  public static final double MIN_VALUE = 4.9E-324;

  private final double value;

  public Double(double value) {
    this.value = value;
  }

  public Double(String s) {
    this(parseDouble(s));
  }

  // Java's syntax of a double's text after trim(): an optional sign, then
  // "NaN", "Infinity", decimal digits with an optional point and exponent
  // or a hexadecimal significand with a binary exponent, then an optional
  // f, F, d or D; the value correctly rounded (the run time reads it).
  public static double parseDouble(String s) {
    String t = s.trim();
    if (t.length() == 0) throw new NumberFormatException("empty String");
    double d = textToDouble(t);
    if (d != d && !Double.isNaNText(t)) throw new NumberFormatException("For input string: \"" + t + "\"");
    return d;
  }

  // NaN for a text that is no number (and for the texts of NaN).
  private static native double textToDouble(String trimmed);

  // The texts of NaN java reads: "NaN" with an optional sign.
  static boolean isNaNText(String t) {
    return t.equals("NaN") || t.equals("+NaN") || t.equals("-NaN");
  }

  public static Double valueOf(String s) {
    return new Double(parseDouble(s));
  }

  public static boolean isNaN(double d) {
    return d != d;
  }

  public static boolean isInfinite(double d) {
    return d == POSITIVE_INFINITY || d == NEGATIVE_INFINITY;
  }

  public boolean isNaN() {
    return isNaN(value);
  }

  public boolean isInfinite() {
    return isInfinite(value);
  }

  // Java's text of a double: the fewest digits that read back as the
  // value, plain from 10^-3 up to 10^7, otherwise d.dddE<exponent>.  The
  // run time writes it.
  public static String toString(double d) {
    return toString0(d);
  }

  private static native String toString0(double d);

  // The bits of the value; every NaN gives the one pattern 0x7ff8000000000000L.
  public static long doubleToLongBits(double d) {
    return d != d ? 0x7ff8000000000000L : doubleToRawLongBits(d);
  }

  public static native long doubleToRawLongBits(double d);

  public static native double longBitsToDouble(long bits);

  // -0.0 below 0.0, NaN above everything and equal to itself.
  public static int compare(double a, double b) {
    if (a < b) return -1;
    if (a > b) return 1;
    long x = doubleToLongBits(a), y = doubleToLongBits(b);
    return x == y ? 0 : x < y ? -1 : 1;
  }

  public int compareTo(Double other) {
    return compare(value, other.value);
  }

  public int compareTo(Object o) {
    return compareTo((Double) o);
  }

  public int intValue() {
    return (int) value;
  }

  public long longValue() {
    return (long) value;
  }

  public float floatValue() {
    return (float) value;
  }

  public double doubleValue() {
    return value;
  }

  public String toString() {
    return toString(value);
  }

  public boolean equals(Object o) {
    return o instanceof Double && doubleToLongBits(((Double) o).value) == doubleToLongBits(value);
  }

  public int hashCode() {
    long bits = doubleToLongBits(value);
    return (int) (bits ^ (bits >>> 32));
  }

  public static Double valueOf(double d) {
    return new Double(d);
  }
}
