package java.lang;

public final class Integer {
  public static final int MIN_VALUE = 0x80000000;
  public static final int MAX_VALUE = 0x7fffffff;

  private final int value;

  public Integer(int value) {
    this.value = value;
  }

  public int intValue() {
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

  public static String toString(int i) {
    return Long.toString(i);
  }

  public static String toHexString(int i) {
    char[] c = new char[8];
    int n = 8;
    do {
      c[--n] = "0123456789abcdef".charAt(i & 15);
      i >>>= 4;
    } while (i != 0);
    return new String(c, n, 8 - n);
  }

  public static int parseInt(String s) {
    int n = s.length();
    if (n == 0) throw new NumberFormatException(s);
    boolean negative = s.charAt(0) == '-';
    int i = negative ? 1 : 0;
    if (i == n) throw new NumberFormatException(s);
    long v = 0;
    for (; i < n; i++) {
      int d = s.charAt(i) - '0';
      if (d < 0 || d > 9) throw new NumberFormatException(s);
      v = v * 10 + d;
      if (v > 2147483648L) throw new NumberFormatException(s);
    }
    if (negative) v = -v;
    if (v > MAX_VALUE || v < MIN_VALUE) throw new NumberFormatException(s);
    return (int) v;
  }
}
