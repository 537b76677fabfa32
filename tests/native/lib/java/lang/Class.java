package java.lang;

// The class of an object (Object.getClass).  The run time makes one for
// each class and array type on first request and relies on this layout:
// one instance field, the name.
public final class Class {
  private String name;

  private Class() {}

  // The binary name with dots ("java.lang.String", "Outer$Inner"); for an
  // array type, "[" per level and the element's descriptor ("[I",
  // "[[Ljava.lang.String;").
  public String getName() {
    return name;
  }

  public boolean isArray() {
    return name.charAt(0) == '[';
  }

  public String toString() {
    return "class " + name;
  }
}
