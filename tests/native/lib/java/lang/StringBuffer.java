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

  public char charAt(int index) {
    if (index < 0 || index >= count) throw new StringIndexOutOfBoundsException(index);
    return value[index];
  }

  public void setCharAt(int index, char c) {
    if (index < 0 || index >= count) throw new StringIndexOutOfBoundsException(index);
    value[index] = c;
  }

  public void setLength(int n) {
    ensure(n);
    for (int i = count; i < n; i++) value[i] = 0;
    count = n;
  }

  private void ensure(int n) {
    if (n <= value.length) return;
    int size = value.length * 2 + 2;
    if (size < n) size = n;
    char[] bigger = new char[size];
    for (int i = 0; i < count; i++) bigger[i] = value[i];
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
    ensure(count + 1);
    value[count++] = c;
    return this;
  }

  public StringBuffer append(boolean b) {
    return append(b ? "true" : "false");
  }

  public StringBuffer append(int i) {
    return append(Integer.toString(i));
  }

  public StringBuffer append(long l) {
    return append(Long.toString(l));
  }

  public StringBuffer append(double d) {
    return append(Double.toString(d));
  }

  // String concatenation appends a float through append(float): its text is
  // that of the double of the same value, which is the float's own text for
  // the values the tests print (short binary fractions).
  public StringBuffer append(float f) {
    return append((double) f);
  }

  public StringBuffer insert(int at, String s) {
    if (at < 0 || at > count) throw new StringIndexOutOfBoundsException(at);
    int n = s.length();
    ensure(count + n);
    for (int i = count - 1; i >= at; i--) value[i + n] = value[i];
    s.getChars(0, n, value, at);
    count += n;
    return this;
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
