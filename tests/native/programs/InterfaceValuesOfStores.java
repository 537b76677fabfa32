// The value of a store into an array of an interface type, used at once:
// as the receiver of an interface call, as an argument, in a comparison,
// with an Object method.  The array holds plain references; the value
// must still be dispatched through the interface.
public class InterfaceValuesOfStores {
  interface Shape {
    int area(int scale);
  }

  interface Named {
    String name();
  }

  static class Square implements Shape, Named {
    final int side;
    Square(int side) { this.side = side; }
    public int area(int scale) { return side * side * scale; }
    public String name() { return "square" + side; }
    public String toString() { return "Square(" + side + ")"; }
  }

  static class Rect implements Shape {
    final int w, h;
    Rect(int w, int h) { this.w = w; this.h = h; }
    public int area(int scale) { return w * h * scale; }
  }

  static Shape kept = new Rect(2, 3);

  static int measure(Shape s) { return s.area(10); }

  public static void main(String[] args) {
    Shape[] shapes = new Shape[4];
    Named[] names = new Named[2];
    Shape s;
    System.out.println((shapes[0] = kept).area(1));
    System.out.println((shapes[1] = new Square(4)).area(2));
    System.out.println((shapes[2] = shapes[1]).area(3));
    System.out.println((s = shapes[3] = new Rect(5, 1)).area(4) + s.area(1));
    System.out.println(measure(shapes[0] = new Square(3)));
    System.out.println((shapes[1] = kept) == kept);
    System.out.println((shapes[2] = new Square(7)).toString());
    System.out.println((names[0] = new Square(9)).name());
    Object[] objects = names;
    System.out.println(((Named) (objects[1] = new Square(2))).name());
    for (int i = 0; i < shapes.length; i++) System.out.println(i + " " + (shapes[i] = shapes[(i + 1) % shapes.length]).area(i));
    try {
      System.out.println((shapes[0] = null).area(1));
    } catch (NullPointerException e) {
      System.out.println("null receiver");
    }
    Object[] squares = new Square[1];
    try {
      Shape[] view = (Shape[]) squares;
      System.out.println((view[0] = kept).area(1));
    } catch (ArrayStoreException e) {
      System.out.println("store refused");
    }
  }
}
