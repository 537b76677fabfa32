package java.lang;

// A growing buffer of characters; ecj -1.4 builds every string
// concatenation with it.
public final class StringBuffer {
  private char[] value;
  private int count;

  public StringBuffer() {
    value = new char[16];
  }

  public StringBuffer(int capacity) {
    value = new char[capacity];
  }

  public StringBuffer(String s) {
    value = new char[s.length() + 16];
    append(s);
  }

  char[] getValue() {
    return value;
  }

  public int length() {
    return count;
  }

  private void checkIndex(int index) {
    if (index < 0 || index >= count) throw new StringIndexOutOfBoundsException("index " + index + ", length " + count);
  }

  public char charAt(int index) {
    checkIndex(index);
    return value[index];
  }

  public void setCharAt(int index, char c) {
    checkIndex(index);
    value[index] = c;
  }

  public void setLength(int n) {
    if (n < 0) throw new StringIndexOutOfBoundsException(n);
    ensure(n);
    for (int i = count; i < n; i++) value[i] = 0;
    count = n;
  }

  private void ensure(int n) {
    if (n <= value.length) return;
    int size = value.length * 2 + 2;
    if (size < n) size = n;
    char[] bigger = new char[size];
    System.arraycopy(value, 0, bigger, 0, count);
    value = bigger;
  }

  public StringBuffer append(String s) {
    if (s == null) s = "null";
    int n = s.length();
    ensure(count + n);
    s.getChars(0, n, value, count);
    count += n;
    return this;
  }

  public StringBuffer append(Object o) {
    return append(String.valueOf(o));
  }

  public StringBuffer append(StringBuffer b) {
    return append(b == null ? "null" : b.toString());
  }

  public StringBuffer append(char[] chars) {
    ensure(count + chars.length);
    for (int i = 0; i < chars.length; i++) value[count++] = chars[i];
    return this;
  }

  public StringBuffer append(char c) {
    int n = count;
    if (n == value.length) ensure(n + 1);
    value[n] = c;
    count = n + 1;
    return this;
  }

  public StringBuffer append(boolean b) {
    return append(b ? "true" : "false");
  }

  public StringBuffer append(int i) {
    int n = count + Integer.size(i);
    ensure(n);
    Integer.getChars(i, n, value);
    count = n;
    return this;
  }

  public StringBuffer append(long l) {
    return append(Long.toString(l));
  }

  public StringBuffer append(double d) {
    return append(Double.toString(d));
  }

  public StringBuffer append(float f) {
    return append(Float.toString(f));
  }

  public StringBuffer append(char[] chars, int offset, int n) {
    if (offset < 0 || n < 0 || offset > chars.length - n)
      throw new IndexOutOfBoundsException("start " + offset + ", end " + (offset + n) + ", length " + chars.length);
    ensure(count + n);
    for (int i = 0; i < n; i++) value[count++] = chars[offset + i];
    return this;
  }

  public StringBuffer insert(int at, String s) {
    if (at < 0 || at > count) throw new StringIndexOutOfBoundsException("offset " + at + ", length " + count);
    if (s == null) s = "null";
    int n = s.length();
    ensure(count + n);
    for (int i = count - 1; i >= at; i--) value[i + n] = value[i];
    s.getChars(0, n, value, at);
    count += n;
    return this;
  }

  public StringBuffer insert(int at, char c) {
    return insert(at, String.valueOf(c));
  }

  public StringBuffer insert(int at, int i) {
    return insert(at, String.valueOf(i));
  }

  public StringBuffer insert(int at, long l) {
    return insert(at, String.valueOf(l));
  }

  public StringBuffer insert(int at, boolean b) {
    return insert(at, String.valueOf(b));
  }

  public StringBuffer insert(int at, double d) {
    return insert(at, String.valueOf(d));
  }

  public StringBuffer insert(int at, float f) {
    return insert(at, String.valueOf(f));
  }

  public StringBuffer insert(int at, Object o) {
    return insert(at, String.valueOf(o));
  }

  // Removes the characters from start up to end (at most the length).
  public StringBuffer delete(int start, int end) {
    if (end > count) end = count;
    if (start < 0 || start > end)
      throw new StringIndexOutOfBoundsException("start " + start + ", end " + end + ", length " + count);
    int n = end - start;
    for (int i = start; i + n < count; i++) value[i] = value[i + n];
    count -= n;
    return this;
  }

  public StringBuffer deleteCharAt(int index) {
    checkIndex(index);
    return delete(index, index + 1);
  }

  public StringBuffer replace(int start, int end, String s) {
    if (end > count) end = count;
    if (start < 0 || start > end)
      throw new StringIndexOutOfBoundsException("start " + start + ", end " + end + ", length " + count);
    delete(start, end);
    return insert(start, s);
  }

  public String substring(int start) {
    return substring(start, count);
  }

  public String substring(int start, int end) {
    if (start < 0 || end > count || start > end)
      throw new StringIndexOutOfBoundsException("start " + start + ", end " + end + ", length " + count);
    return new String(value, start, end - start);
  }

  public int indexOf(String s) {
    return toString().indexOf(s);
  }

  public int lastIndexOf(String s) {
    return toString().lastIndexOf(s);
  }

  public int capacity() {
    return value.length;
  }

  public StringBuffer reverse() {
    for (int i = 0, j = count - 1; i < j; i++, j--) {
      char c = value[i];
      value[i] = value[j];
      value[j] = c;
    }
    return this;
  }

  public String toString() {
    return new String(value, 0, count);
  }
}
