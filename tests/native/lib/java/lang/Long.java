package java.lang;

public final class Long {
  public static final long MIN_VALUE = 0x8000000000000000L;
  public static final long MAX_VALUE = 0x7fffffffffffffffL;

  private Long() {}

  // Digits from the lowest, on the negative side so that MIN_VALUE needs no
  // special case.
  public static String toString(long l) {
    char[] c = new char[20];
    int n = 20;
    long v = l < 0 ? l : -l;
    do {
      c[--n] = (char) ('0' - (int) (v % 10));
      v /= 10;
    } while (v != 0);
    if (l < 0) c[--n] = '-';
    return new String(c, n, 20 - n);
  }
}
