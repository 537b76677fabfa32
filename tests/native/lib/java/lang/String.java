package java.lang;

// Immutable text.  The run time makes Strings too (literals,
// concatenations, messages) and relies on this layout: one instance field,
// the characters.
public final class String implements java.io.Serializable {
  private final char[] value;

  public String() {
    value = new char[0];
  }

  public String(char[] chars) {
    this(chars, 0, chars.length);
  }

  public String(char[] chars, int offset, int count) {
    if (offset < 0 || count < 0 || offset > chars.length - count) throw new IndexOutOfBoundsException();
    value = new char[count];
    for (int i = 0; i < count; i++) value[i] = chars[offset + i];
  }

  public String(StringBuffer buffer) {
    this(buffer.getValue(), 0, buffer.length());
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
    if (begin < 0 || end > value.length || begin > end) throw new StringIndexOutOfBoundsException(begin);
    for (int i = begin; i < end; i++) dst[at++] = value[i];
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

  public boolean startsWith(String prefix) {
    if (prefix.value.length > value.length) return false;
    for (int i = 0; i < prefix.value.length; i++)
      if (value[i] != prefix.value[i]) return false;
    return true;
  }

  public boolean endsWith(String suffix) {
    int at = value.length - suffix.value.length;
    if (at < 0) return false;
    for (int i = 0; i < suffix.value.length; i++)
      if (value[at + i] != suffix.value[i]) return false;
    return true;
  }

  public int indexOf(int c) {
    for (int i = 0; i < value.length; i++)
      if (value[i] == c) return i;
    return -1;
  }

  public int indexOf(String s) {
    for (int i = 0; i + s.value.length <= value.length; i++) {
      int k = 0;
      while (k < s.value.length && value[i + k] == s.value[k]) k++;
      if (k == s.value.length) return i;
    }
    return -1;
  }

  public String substring(int begin) {
    return substring(begin, value.length);
  }

  public String substring(int begin, int end) {
    if (begin < 0 || end > value.length || begin > end) throw new StringIndexOutOfBoundsException(begin);
    return new String(value, begin, end - begin);
  }

  public String concat(String s) {
    if (s.value.length == 0) return this;
    char[] c = new char[value.length + s.value.length];
    for (int i = 0; i < value.length; i++) c[i] = value[i];
    for (int i = 0; i < s.value.length; i++) c[value.length + i] = s.value[i];
    return new String(c);
  }

  public String toUpperCase() {
    char[] c = toCharArray();
    for (int i = 0; i < c.length; i++)
      if (c[i] >= 'a' && c[i] <= 'z') c[i] = (char) (c[i] - 'a' + 'A');
    return new String(c);
  }

  public String toString() {
    return this;
  }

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

  public static String valueOf(double d) {
    return Double.toString(d);
  }
}
