package desc;

// An enclosing class with a member class and a static nested class.
public class Outer {
  int value;
  public class Inner {
    int get() { return value; }
  }
  public static class Nested {
    Nested() {}
  }
}
