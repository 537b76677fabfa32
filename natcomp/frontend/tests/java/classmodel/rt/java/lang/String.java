package java.lang;

public final class String implements java.io.Serializable, Comparable, CharSequence {
  private final char[] value;
  public String() { value = new char[0]; }
  public int length() { return value.length; }
  public char charAt(int i) { return value[i]; }
  public int compareTo(Object o) { return 0; }
  public CharSequence subSequence(int begin, int end) { return this; }
  public String toString() { return this; }
  public native String intern();
  public static String valueOf(Object o) { return o == null ? "null" : o.toString(); }
}
