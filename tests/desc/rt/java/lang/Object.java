package java.lang;

public class Object {
  public Object() {}
  public boolean equals(Object o) { return this == o; }
  public int hashCode() { return 0; }
  public String toString() { return null; }
  public final native Class getClass();
  protected native Object clone() throws CloneNotSupportedException;
  protected void finalize() throws Throwable {}
}
