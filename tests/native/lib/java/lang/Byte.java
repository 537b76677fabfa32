package java.lang;

public final class Byte extends Number implements Comparable {
  public static final byte MIN_VALUE = -128;
  public static final byte MAX_VALUE = 127;

  private final byte value;

  public Byte(byte value) {
    this.value = value;
  }

  public Byte(String s) {
    this.value = parseByte(s, 10);
  }

  public static String toString(byte v) {
    return Integer.toString(v);
  }

  public static byte parseByte(String s) {
    return parseByte(s, 10);
  }

  public static byte parseByte(String s, int radix) {
    int i = Integer.parseInt(s, radix);
    if (i < MIN_VALUE || i > MAX_VALUE)
      throw new NumberFormatException("Value out of range. Value:\"" + s + "\" Radix:" + radix);
    return (byte) i;
  }

  public static Byte valueOf(String s) {
    return new Byte(parseByte(s, 10));
  }

  public static Byte valueOf(byte v) {
    return new Byte(v);
  }

  public int compareTo(Byte other) {
    return value - other.value;
  }

  public int compareTo(Object o) {
    return compareTo((Byte) o);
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
    return o instanceof Byte && ((Byte) o).value == value;
  }

  public int hashCode() {
    return value;
  }
}
