package java.lang;

// Immutable text.  The run time makes Strings too (literals,
// concatenations, messages) and relies on this layout: one instance field,
// the characters.  The exceptions carry java's messages.
public final class String implements java.io.Serializable, Comparable {
  private final char[] value;

  public String() {
    value = new char[0];
  }

  public String(char[] chars) {
    this(chars, 0, chars.length);
  }

  public String(char[] chars, int offset, int count) {
    checkOffsetCount(offset, count, chars.length);
    value = new char[count];
    System.arraycopy(chars, offset, value, 0, count);
  }

  // Takes the array itself, which no one else holds.
  String(char[] chars, boolean owned) {
    value = chars;
  }

  public String(String s) {
    value = s.value;
  }

  public String(StringBuffer buffer) {
    this(buffer.getValue(), 0, buffer.length());
  }

  static void checkOffsetCount(int offset, int count, int length) {
    if (offset < 0 || count < 0 || offset > length - count)
      throw new StringIndexOutOfBoundsException("offset " + offset + ", count " + count + ", length " + length);
  }

  private void checkBeginEnd(int begin, int end) {
    if (begin < 0 || begin > end || end > value.length)
      throw new StringIndexOutOfBoundsException("begin " + begin + ", end " + end + ", length " + value.length);
  }

  public int length() {
    return value.length;
  }

  public char charAt(int index) {
    if (index < 0 || index >= value.length) throw new StringIndexOutOfBoundsException(index);
    return value[index];
  }

  public char[] toCharArray() {
    char[] c = new char[value.length];
    for (int i = 0; i < c.length; i++) c[i] = value[i];
    return c;
  }

  public void getChars(int begin, int end, char[] dst, int at) {
    checkBeginEnd(begin, end);
    checkOffsetCount(at, end - begin, dst.length);
    System.arraycopy(value, begin, dst, at, end - begin);
  }

  public boolean equals(Object o) {
    if (this == o) return true;
    if (!(o instanceof String)) return false;
    String s = (String) o;
    if (s.value.length != value.length) return false;
    for (int i = 0; i < value.length; i++)
      if (s.value[i] != value[i]) return false;
    return true;
  }

  public boolean equalsIgnoreCase(String s) {
    if (s == null || s.value.length != value.length) return false;
    for (int i = 0; i < value.length; i++) {
      char a = value[i], b = s.value[i];
      if (a != b && Character.toUpperCase(a) != Character.toUpperCase(b)
          && Character.toLowerCase(Character.toUpperCase(a)) != Character.toLowerCase(Character.toUpperCase(b)))
        return false;
    }
    return true;
  }

  public int hashCode() {
    int h = 0;
    for (int i = 0; i < value.length; i++) h = 31 * h + value[i];
    return h;
  }

  public int compareTo(String s) {
    int n = Math.min(value.length, s.value.length);
    for (int i = 0; i < n; i++)
      if (value[i] != s.value[i]) return value[i] - s.value[i];
    return value.length - s.value.length;
  }

  public int compareTo(Object o) {
    return compareTo((String) o);
  }

  public boolean startsWith(String prefix) {
    return startsWith(prefix, 0);
  }

  public boolean startsWith(String prefix, int at) {
    if (at < 0 || at > value.length - prefix.value.length) return false;
    for (int i = 0; i < prefix.value.length; i++)
      if (value[at + i] != prefix.value[i]) return false;
    return true;
  }

  public boolean endsWith(String suffix) {
    return startsWith(suffix, value.length - suffix.value.length);
  }

  public int indexOf(int c) {
    return indexOf(c, 0);
  }

  public int indexOf(int c, int from) {
    for (int i = from < 0 ? 0 : from; i < value.length; i++)
      if (value[i] == c) return i;
    return -1;
  }

  public int lastIndexOf(int c) {
    return lastIndexOf(c, value.length - 1);
  }

  public int lastIndexOf(int c, int from) {
    for (int i = from >= value.length ? value.length - 1 : from; i >= 0; i--)
      if (value[i] == c) return i;
    return -1;
  }

  public int indexOf(String s) {
    return indexOf(s, 0);
  }

  public int indexOf(String s, int from) {
    for (int i = from < 0 ? 0 : from; i + s.value.length <= value.length; i++)
      if (startsWith(s, i)) return i;
    return -1;
  }

  public int lastIndexOf(String s) {
    for (int i = value.length - s.value.length; i >= 0; i--)
      if (startsWith(s, i)) return i;
    return -1;
  }

  public String substring(int begin) {
    return substring(begin, value.length);
  }

  public String substring(int begin, int end) {
    checkBeginEnd(begin, end);
    if (begin == 0 && end == value.length) return this;
    return new String(value, begin, end - begin);
  }

  public String concat(String s) {
    if (s.value.length == 0) return this;
    char[] c = new char[value.length + s.value.length];
    for (int i = 0; i < value.length; i++) c[i] = value[i];
    for (int i = 0; i < s.value.length; i++) c[value.length + i] = s.value[i];
    return new String(c);
  }

  public String replace(char from, char to) {
    if (from == to || indexOf(from) < 0) return this;
    char[] c = toCharArray();
    for (int i = 0; i < c.length; i++)
      if (c[i] == from) c[i] = to;
    return new String(c);
  }

  // Without the characters up to ' ' at either end.
  public String trim() {
    int begin = 0, end = value.length;
    while (begin < end && value[begin] <= ' ') begin++;
    while (end > begin && value[end - 1] <= ' ') end--;
    return substring(begin, end);
  }

  // Character.toUpperCase of each character, except that the sharp s
  // becomes "SS".
  public String toUpperCase() {
    StringBuffer b = new StringBuffer(value.length);
    for (int i = 0; i < value.length; i++) {
      if (value[i] == '\u00df') b.append("SS");
      else b.append(Character.toUpperCase(value[i]));
    }
    return b.toString();
  }

  public String toLowerCase() {
    char[] c = toCharArray();
    for (int i = 0; i < c.length; i++) c[i] = Character.toLowerCase(c[i]);
    return new String(c);
  }

  public String toString() {
    return this;
  }

  public String intern() {
    return internal(this);
  }

  // The run time's one String of the text (literals are interned).
  private static native String internal(String s);

  public static String valueOf(Object o) {
    return o == null ? "null" : o.toString();
  }

  public static String valueOf(char[] chars) {
    return new String(chars);
  }

  public static String valueOf(boolean b) {
    return b ? "true" : "false";
  }

  public static String valueOf(char c) {
    char[] one = new char[1];
    one[0] = c;
    return new String(one);
  }

  public static String valueOf(int i) {
    return Integer.toString(i);
  }

  public static String valueOf(long l) {
    return Long.toString(l);
  }

  public static String valueOf(float f) {
    return Float.toString(f);
  }

  public static String valueOf(double d) {
    return Double.toString(d);
  }
}
