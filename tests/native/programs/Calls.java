// Virtual, interface and super calls: overriding, dispatch through an
// interface, super calls, static and private methods, constructors
// calling each other.
interface Shape {
  double area();

  String name();
}

interface Named {
  String name();
}

abstract class Base implements Shape, Named {
  protected int id;

  Base(int id) {
    this.id = id;
  }

  public String name() {
    return "shape" + id;
  }

  public String describe() {
    return name() + " with area " + area();
  }

  int level() {
    return 1;
  }
}

class Rect extends Base {
  double w, h;

  Rect(int id, double w, double h) {
    super(id);
    this.w = w;
    this.h = h;
  }

  public double area() {
    return w * h;
  }

  int level() {
    return super.level() + 1;
  }
}

class Square extends Rect {
  Square(int id, double s) {
    super(id, s, s);
  }

  public String name() {
    return "square(" + super.name() + ")";
  }

  int level() {
    return super.level() * 10;
  }
}

class Circle extends Base {
  double r;

  Circle(int id, double r) {
    super(id);
    this.r = r;
  }

  public double area() {
    return 3 * r * r;
  }

  private int secret() {
    return 42;
  }

  int peek() {
    return secret();
  }
}

public class Calls {
  static int calls;

  static int fib(int n) {
    calls++;
    return n < 2 ? n : fib(n - 1) + fib(n - 2);
  }

  static long mix(int a, long b, double c, boolean d, char e) {
    return a + b + (long) c + (d ? 1 : 0) + e;
  }

  public static void main(String[] args) {
    Base[] shapes = {new Rect(1, 2, 3), new Square(2, 4), new Circle(3, 1.5)};
    for (int i = 0; i < shapes.length; i++) {
      System.out.println(shapes[i].describe() + ", level " + shapes[i].level());
      Shape s = shapes[i];
      Named n = shapes[i];
      System.out.println("  via interfaces: " + s.area() + " " + n.name() + " " + s.name());
    }
    System.out.println("private " + ((Circle) shapes[2]).peek());
    System.out.println("fib " + fib(15) + " in " + calls + " calls");
    System.out.println("mix " + mix(1, 2L, 3.9, true, 'A'));
    Object o = shapes[1];
    System.out.println("casts: " + (o instanceof Rect) + " " + (o instanceof Circle) + " " + (o instanceof Shape)
                       + " " + (o instanceof Named));
    try {
      Circle c = (Circle) o;
      System.out.println("no exception " + c);
    } catch (ClassCastException e) {
      System.out.println("ClassCastException");
    }
    Object text = "text";
    System.out.println("toString " + text.toString() + " " + text.equals("text") + " " + "abc".hashCode());
  }
}
