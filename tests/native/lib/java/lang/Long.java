package java.lang;

public final class Long extends Number implements Comparable {
  public static final long MIN_VALUE = 0x8000000000000000L;
  public static final long MAX_VALUE = 0x7fffffffffffffffL;

  private final long value;

  public Long(long value) {
    this.value = value;
  }

  public static String toString(long l) {
    return toString(l, 10);
  }

  // Digits from the lowest, on the negative side so that MIN_VALUE needs no
  // special case; a radix outside 2 .. 36 counts as 10.
  public static String toString(long l, int radix) {
    if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) radix = 10;
    char[] c = new char[65];
    int n = 65;
    long v = l < 0 ? l : -l;
    do {
      c[--n] = Character.forDigit((int) -(v % radix), radix);
      v /= radix;
    } while (v != 0);
    if (l < 0) c[--n] = '-';
    return new String(c, n, 65 - n);
  }

  // The bits as an unsigned number, shift bits a digit.
  static String unsigned(long l, int shift) {
    char[] c = new char[64];
    int n = 64;
    int mask = (1 << shift) - 1;
    do {
      c[--n] = Character.forDigit((int) l & mask, 1 << shift);
      l >>>= shift;
    } while (l != 0);
    return new String(c, n, 64 - n);
  }

  public static String toHexString(long l) {
    return unsigned(l, 4);
  }

  public static String toOctalString(long l) {
    return unsigned(l, 3);
  }

  public static String toBinaryString(long l) {
    return unsigned(l, 1);
  }

  public static long parseLong(String s) {
    return parseLong(s, 10);
  }

  // An optional sign, then at least one digit of the radix; accumulated
  // on the negative side, which holds MIN_VALUE.
  public static long parseLong(String s, int radix) {
    if (s == null) throw new NumberFormatException("Cannot parse null string");
    if (radix < Character.MIN_RADIX) throw new NumberFormatException("radix " + radix + " less than Character.MIN_RADIX");
    if (radix > Character.MAX_RADIX)
      throw new NumberFormatException("radix " + radix + " greater than Character.MAX_RADIX");
    int n = s.length();
    if (n == 0) throw NumberFormatException.forInputString(s, radix);
    int i = 0;
    boolean negative = false;
    long limit = -MAX_VALUE;
    char first = s.charAt(0);
    if (first < '0') {
      if (first == '-') {
        negative = true;
        limit = MIN_VALUE;
      } else if (first != '+') {
        throw NumberFormatException.forInputString(s, radix);
      }
      if (n == 1) throw NumberFormatException.forInputString(s, radix);
      i++;
    }
    long multmin = limit / radix;
    long result = 0;
    while (i < n) {
      int digit = Character.digit(s.charAt(i++), radix);
      if (digit < 0 || result < multmin) throw NumberFormatException.forInputString(s, radix);
      result *= radix;
      if (result < limit + digit) throw NumberFormatException.forInputString(s, radix);
      result -= digit;
    }
    return negative ? result : -result;
  }

  public static Long valueOf(String s) {
    return new Long(parseLong(s, 10));
  }

  public static Long valueOf(long l) {
    return new Long(l);
  }

  public int compareTo(Long other) {
    return value < other.value ? -1 : value == other.value ? 0 : 1;
  }

  public int compareTo(Object o) {
    return compareTo((Long) o);
  }

  public int intValue() {
    return (int) value;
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
    return o instanceof Long && ((Long) o).value == value;
  }

  public int hashCode() {
    return (int) (value ^ (value >>> 32));
  }
}
