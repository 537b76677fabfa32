package java.lang;

// The root class of the library that compiled programs of the tests run
// on.  It declares no field: the compiler gives it its lock word.  Its
// native methods are the run time's.
public class Object {
  public Object() {}

  // The object's class: one Class object for each class and array type.
  public final native Class getClass();

  public boolean equals(Object o) {
    return this == o;
  }

  // The identity hash code: from the object's address, which never moves.
  public native int hashCode();

  // A shallow copy: an array of the same type, length and elements, or an
  // object of the same class with the same field values; an object whose
  // class does not implement Cloneable throws CloneNotSupportedException.
  protected native Object clone() throws CloneNotSupportedException;

  public String toString() {
    return getClass().getName() + "@" + Integer.toHexString(hashCode());
  }

  protected void finalize() throws Throwable {}
}
