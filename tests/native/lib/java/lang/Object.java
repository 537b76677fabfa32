package java.lang;

// The root class of the library that compiled programs of the tests run
// on.  It declares no field: the compiler gives it its lock word.
public class Object {
  public Object() {}

  public boolean equals(Object o) {
    return this == o;
  }

  public int hashCode() {
    return 0;
  }

  public String toString() {
    return "java.lang.Object";
  }

  protected void finalize() throws Throwable {}
}
