package java.lang;

public final class Integer extends Number implements Comparable {
  public static final int MIN_VALUE = 0x80000000;
  public static final int MAX_VALUE = 0x7fffffff;

  private final int value;

  public Integer(int value) {
    this.value = value;
  }

  public Integer(String s) {
    this.value = parseInt(s, 10);
  }

  public static String toString(int i) {
    int n = size(i);
    char[] c = new char[n];
    getChars(i, n, c);
    return new String(c, true);
  }

  // The characters of the decimal form of i.
  static int size(int i) {
    int v = i < 0 ? i : -i;
    int n = 1;
    for (int limit = -10; n < 10 && v <= limit; limit *= 10) n++;
    return i < 0 ? n + 1 : n;
  }

  // The decimal form of i into c, its last character at end - 1: digits
  // from the lowest, on the negative side so that MIN_VALUE needs no
  // special case.
  static void getChars(int i, int end, char[] c) {
    int v = i < 0 ? i : -i;
    do {
      int q = v / 10;
      c[--end] = (char) ('0' + q * 10 - v);
      v = q;
    } while (v != 0);
    if (i < 0) c[--end] = '-';
  }

  public static String toString(int i, int radix) {
    return Long.toString(i, radix);
  }

  // The 32 bits as an unsigned number.
  public static String toHexString(int i) {
    return Long.unsigned(i & 0xffffffffL, 4);
  }

  public static String toOctalString(int i) {
    return Long.unsigned(i & 0xffffffffL, 3);
  }

  public static String toBinaryString(int i) {
    return Long.unsigned(i & 0xffffffffL, 1);
  }

  public static int parseInt(String s) {
    return parseInt(s, 10);
  }

  public static int parseInt(String s, int radix) {
    long l = Long.parseLong(s, radix);
    if (l < MIN_VALUE || l > MAX_VALUE) throw NumberFormatException.forInputString(s, radix);
    return (int) l;
  }

  public static Integer valueOf(String s) {
    return new Integer(parseInt(s, 10));
  }

  public static Integer valueOf(String s, int radix) {
    return new Integer(parseInt(s, radix));
  }

  public static Integer valueOf(int i) {
    return new Integer(i);
  }

  public int compareTo(Integer other) {
    return value < other.value ? -1 : value == other.value ? 0 : 1;
  }

  public int compareTo(Object o) {
    return compareTo((Integer) o);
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
    return toString(value);
  }

  public boolean equals(Object o) {
    return o instanceof Integer && ((Integer) o).value == value;
  }

  public int hashCode() {
    return value;
  }
}
