// A conditional whose two arms are objects of two classes that implement
// the same interface, used where the interface is expected: the compiler
// writes no cast, and the value's type at the join is the classes' common
// superclass, which does not implement the interface itself. The interface
// view of the value is then found at run time.
public class ConditionalOfTwoImplementers {
  interface Shape { int area(); }
  interface Named { String name(); }

  static class Square implements Shape, Named, Cloneable {
    int s;
    Square(int s) { this.s = s; }
    public int area() { return s * s; }
    public String name() { return "square"; }
  }

  static class Rect implements Shape, Cloneable {
    int w, h;
    Rect(int w, int h) { this.w = w; this.h = h; }
    public int area() { return w * h; }
  }

  static class Holder {
    Shape shape;
    int extra;
    Holder(Shape shape) { this.shape = shape; }
    Holder(Shape shape, byte[] b) { this.shape = shape; extra = b.length + b[3]; }
  }

  static Shape kept;
  static byte small = (byte) 3;

  // A later argument that reads a static: the conditional's value waits
  // in a temporary while it is evaluated.
  static int beforeStaticRead(int n) {
    Holder h = new Holder(n == 0 ? (Shape) new Square(5) : (Shape) new Rect(2, 3), new byte[] { 1, 2, 3, small });
    return h.shape.area() * 10 + h.extra;
  }

  static int measure(Shape s) { return s == null ? -1 : s.area(); }

  // As an argument of a static call and of a constructor.
  static int asArgument(int n) {
    int a = measure(n > 2 ? (Shape) new Square(n) : (Shape) new Rect(n, n + 1));
    Holder h = new Holder((n & 1) == 0 ? (Shape) new Rect(2, n) : (Shape) new Square(3));
    return a * 100 + h.shape.area();
  }

  // Returned, stored in a static, and with a null arm.
  static Shape choose(int n) {
    return n % 3 == 0 ? (Shape) new Square(n) : (Shape) new Rect(1, n);
  }

  static int stored(int n) {
    kept = n < 0 ? (Shape) new Rect(4, 5) : (Shape) new Square(-n);
    int r = kept.area();
    kept = n == 7 ? null : (n > 3 ? (Shape) new Square(2) : (Shape) new Rect(1, 1));
    return r * 10 + measure(kept);
  }

  // The value is tested and called through a second interface.
  static String named(int n) {
    Object o = n > 0 ? (Named) new Square(n) : null;
    Named x = n > 1 ? (Named) new Square(n) : (Named) null;
    return (o instanceof Named ? ((Named) o).name() : "none") + "/" + (x == null ? "null" : x.name());
  }

  public static void main(String[] args) {
    for (int n = -1; n <= 8; n++) {
      System.out.println(n + ": " + asArgument(n) + " " + choose(n).area() + " " + stored(n) + " " + named(n) + " " + beforeStaticRead(n));
    }
  }
}
