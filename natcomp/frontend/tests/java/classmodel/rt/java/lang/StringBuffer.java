package java.lang;

public final class StringBuffer {
  public StringBuffer() {}
  public StringBuffer(String s) {}
  public StringBuffer append(String s) { return this; }
  public StringBuffer append(Object o) { return this; }
  public StringBuffer append(int i) { return this; }
  public StringBuffer append(char c) { return this; }
  public String toString() { return null; }
}
