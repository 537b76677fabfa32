package java.lang;

public final class Short extends Number implements Comparable {
  public static final short MIN_VALUE = -32768;
  public static final short MAX_VALUE = 32767;

  private final short value;

  public Short(short value) {
    this.value = value;
  }

  public Short(String s) {
    this.value = parseShort(s, 10);
  }

  public static String toString(short v) {
    return Integer.toString(v);
  }

  public static short parseShort(String s) {
    return parseShort(s, 10);
  }

  public static short parseShort(String s, int radix) {
    int i = Integer.parseInt(s, radix);
    if (i < MIN_VALUE || i > MAX_VALUE)
      throw new NumberFormatException("Value out of range. Value:\"" + s + "\" Radix:" + radix);
    return (short) i;
  }

  public static Short valueOf(String s) {
    return new Short(parseShort(s, 10));
  }

  public static Short valueOf(short v) {
    return new Short(v);
  }

  public int compareTo(Short other) {
    return value - other.value;
  }

  public int compareTo(Object o) {
    return compareTo((Short) o);
  }

  public int intValue() {
    return value;
  }

  public long longValue() {
    return value;
  }

  public float floatValue() {
    return value;
  }

  public double doubleValue() {
    return value;
  }

  public String toString() {
    return Integer.toString(value);
  }

  public boolean equals(Object o) {
    return o instanceof Short && ((Short) o).value == value;
  }

  public int hashCode() {
    return value;
  }
}
