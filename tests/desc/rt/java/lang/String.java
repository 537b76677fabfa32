package java.lang;

public final class String implements java.io.Serializable, Comparable {
  private final char[] value;
  public String() { value = new char[0]; }
  public int length() { return value.length; }
  public int compareTo(Object o) { return 0; }
  public String toString() { return this; }
}
