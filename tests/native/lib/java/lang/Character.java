package java.lang;

// Characters, with java's classification, case mapping and digits for the
// Latin-1 range (U+0000 .. U+00FF) and java's white space everywhere;
// beyond Latin-1 no character counts as a letter or digit and the case
// mappings leave it as it is.
public final class Character implements java.io.Serializable, Comparable {
  public static final char MIN_VALUE = '\u0000';
  public static final char MAX_VALUE = '\uffff';
  public static final int MIN_RADIX = 2;
  public static final int MAX_RADIX = 36;

  private final char value;

  public Character(char value) {
    this.value = value;
  }

  public char charValue() {
    return value;
  }

  public static boolean isDigit(char c) {
    return c >= '0' && c <= '9';
  }

  public static boolean isLetter(char c) {
    return isUpperCase(c) || isLowerCase(c);
  }

  public static boolean isLetterOrDigit(char c) {
    return isLetter(c) || isDigit(c);
  }

  public static boolean isUpperCase(char c) {
    return c >= 'A' && c <= 'Z' || c >= '\u00c0' && c <= '\u00de' && c != '\u00d7';
  }

  // The lower-case letters, and the two ordinal indicators (U+00AA,
  // U+00BA), which java counts as lower case.
  public static boolean isLowerCase(char c) {
    return c >= 'a' && c <= 'z' || c >= '\u00df' && c <= '\u00ff' && c != '\u00f7' || c == '\u00aa' || c == '\u00b5'
        || c == '\u00ba';
  }

  // Java's white space (every space separator but the no-break ones, the
  // line and paragraph separators, the ASCII controls of white space).
  public static boolean isWhitespace(char c) {
    if (c <= ' ') return c >= '\t' && c <= '\r' || c >= '\u001c';
    return c == '\u1680' || c >= '\u2000' && c <= '\u200a' && c != '\u2007' || c == '\u2028' || c == '\u2029'
        || c == '\u205f' || c == '\u3000';
  }

  // The space separators and the line and paragraph separators.
  public static boolean isSpaceChar(char c) {
    return c == ' ' || c == '\u00a0' || c == '\u1680' || c >= '\u2000' && c <= '\u200a' || c == '\u2028'
        || c == '\u2029' || c == '\u202f' || c == '\u205f' || c == '\u3000';
  }

  public static boolean isISOControl(char c) {
    return c <= '\u001f' || c >= '\u007f' && c <= '\u009f';
  }

  public static boolean isJavaIdentifierStart(char c) {
    return isLetter(c) || c == '$' || c == '_' || c >= '\u00a2' && c <= '\u00a5';
  }

  // Besides the starts and the digits, the ignorable controls and the
  // soft hyphen.
  public static boolean isJavaIdentifierPart(char c) {
    return isJavaIdentifierStart(c) || isDigit(c) || c <= '\u0008' || c >= '\u000e' && c <= '\u001b'
        || c >= '\u007f' && c <= '\u009f' || c == '\u00ad';
  }

  public static char toUpperCase(char c) {
    if (c >= 'a' && c <= 'z') return (char) (c - 32);
    if (c >= '\u00e0' && c <= '\u00fe' && c != '\u00f7') return (char) (c - 32);
    if (c == '\u00b5') return '\u039c';
    if (c == '\u00ff') return '\u0178';
    return c;
  }

  public static char toLowerCase(char c) {
    if (c >= 'A' && c <= 'Z' || c >= '\u00c0' && c <= '\u00de' && c != '\u00d7') return (char) (c + 32);
    return c;
  }

  // The value of the character as a digit of the radix, -1 when it is
  // none (or the radix is outside 2 .. 36).
  public static int digit(char c, int radix) {
    if (radix < MIN_RADIX || radix > MAX_RADIX) return -1;
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    return d < radix ? d : -1;
  }

  // The character of a digit of the radix ('0' .. '9', 'a' .. 'z'), '\0'
  // when there is none.
  public static char forDigit(int digit, int radix) {
    if (radix < MIN_RADIX || radix > MAX_RADIX || digit < 0 || digit >= radix) return '\0';
    return (char) (digit < 10 ? '0' + digit : 'a' + digit - 10);
  }

  // The digit's value (letters 10 .. 35), the superscripts' too; -2 for
  // the vulgar fractions, -1 for characters without a value.
  public static int getNumericValue(char c) {
    if (c == '\u00b2' || c == '\u00b3') return c - '\u00b0';
    if (c == '\u00b9') return 1;
    if (c >= '\u00bc' && c <= '\u00be') return -2;
    return digit(c, MAX_RADIX);
  }

  public static String toString(char c) {
    return String.valueOf(c);
  }

  public String toString() {
    return String.valueOf(value);
  }

  public int compareTo(Character other) {
    return value - other.value;
  }

  public int compareTo(Object o) {
    return compareTo((Character) o);
  }

  public boolean equals(Object o) {
    return o instanceof Character && ((Character) o).value == value;
  }

  public int hashCode() {
    return value;
  }
}
