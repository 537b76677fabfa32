package java.lang;

public final class Float extends Number implements Comparable {
  public static final float POSITIVE_INFINITY = 1.0f / 0.0f;
  public static final float NEGATIVE_INFINITY = -1.0f / 0.0f;
  public static final float NaN = 0.0f / 0.0f;
  public static final float MAX_VALUE = 3.4028235e+38f;
  public static final float MIN_VALUE = 1.4e-45f;

  private final float value;

  public Float(float value) {
    this.value = value;
  }

  public Float(double value) {
    this.value = (float) value;
  }

  public Float(String s) {
    this(parseFloat(s));
  }

  // Double.parseDouble's syntax; the value rounded once, from the text
  // straight to a float.
  public static float parseFloat(String s) {
    String t = s.trim();
    if (t.length() == 0) throw new NumberFormatException("empty String");
    float f = textToFloat(t);
    if (f != f && !Double.isNaNText(t)) throw new NumberFormatException("For input string: \"" + t + "\"");
    return f;
  }

  // NaN for a text that is no number (and for the texts of NaN).
  private static native float textToFloat(String trimmed);

  public static Float valueOf(String s) {
    return new Float(parseFloat(s));
  }

  public static boolean isNaN(float f) {
    return f != f;
  }

  public static boolean isInfinite(float f) {
    return f == POSITIVE_INFINITY || f == NEGATIVE_INFINITY;
  }

  public boolean isNaN() {
    return isNaN(value);
  }

  public boolean isInfinite() {
    return isInfinite(value);
  }

  // Java's text of a float: the fewest digits that read back as the float
  // (0.1f is "0.1", not the double's 0.10000000149011612).  The run time
  // writes it.
  public static String toString(float f) {
    return toString0(f);
  }

  private static native String toString0(float f);

  // The bits of the value; every NaN gives the one pattern 0x7fc00000.
  public static int floatToIntBits(float f) {
    return f != f ? 0x7fc00000 : floatToRawIntBits(f);
  }

  public static native int floatToRawIntBits(float f);

  public static native float intBitsToFloat(int bits);

  // -0.0f below 0.0f, NaN above everything and equal to itself.
  public static int compare(float a, float b) {
    if (a < b) return -1;
    if (a > b) return 1;
    int x = floatToIntBits(a), y = floatToIntBits(b);
    return x == y ? 0 : x < y ? -1 : 1;
  }

  public int compareTo(Float other) {
    return compare(value, other.value);
  }

  public int compareTo(Object o) {
    return compareTo((Float) o);
  }

  public int intValue() {
    return (int) value;
  }

  public long longValue() {
    return (long) value;
  }

  public float floatValue() {
    return value;
  }

  public double doubleValue() {
    return value;
  }

  public String toString() {
    return toString(value);
  }

  public boolean equals(Object o) {
    return o instanceof Float && floatToIntBits(((Float) o).value) == floatToIntBits(value);
  }

  public int hashCode() {
    return floatToIntBits(value);
  }

  public static Float valueOf(float f) {
    return new Float(f);
  }
}
