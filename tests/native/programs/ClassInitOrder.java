// When classes and interfaces are initialised: a class at its first
// instance, static method call or non-constant static field access, its
// superclass first; creating an array of a class's instances initialises
// nothing; an interface at the first access of one of its non-constant
// fields, not when a class implementing it is initialised; constants
// initialise nothing; a class whose initialiser is under way counts as
// initialised.
class Trace {
  static StringBuffer log = new StringBuffer();

  static int mark(String s) {
    log.append(s).append(' ');
    return log.length();
  }
}

class Elem {
  static int made = Trace.mark("Elem");
  int v = 3;
}

class Base {
  static int b = Trace.mark("Base");
}

class Derived extends Base {
  static int d = Trace.mark("Derived");

  static int twice(int x) {
    return 2 * x;
  }
}

class Leaf extends Derived {
  static { Trace.mark("Leaf"); }
  int w = 5;
}

interface Shape {
  int SIDES = 4;  // a constant: no initialisation
  Integer NONCONST = new Integer(Trace.mark("Shape"));

  int area();
}

interface Solid extends Shape {
  Integer VOLUME = new Integer(Trace.mark("Solid"));
}

class Square implements Shape {
  static int s = Trace.mark("Square");

  public int area() {
    return 16;
  }
}

class Cube implements Solid {
  static { Trace.mark("Cube"); }

  public int area() {
    return 96;
  }
}

class Holder {
  static Elem[] table = new Elem[4];
  static int h = Trace.mark("Holder");
}

class Reentrant {
  static int first = Trace.mark("Reentrant");
  static int seen = Reentrant.peek();
  static int late = 7;

  static int peek() {
    return late;  // 0 while the initialiser runs
  }
}

public class ClassInitOrder {
  static void step(String s) {
    Trace.mark("|" + s);
  }

  public static void main(String[] args) {
    step("arrays");
    Elem[] arr = new Elem[2];
    Elem[][] grid = new Elem[2][3];
    Leaf[] leaves = new Leaf[1];
    step("lengths " + arr.length + grid[1].length + leaves.length);
    arr[0] = new Elem();
    step("element " + arr[0].v);
    arr[1] = new Elem();

    step("static call " + Derived.twice(4));
    leaves[0] = new Leaf();
    step("leaf " + leaves[0].w);

    step("constant " + Shape.SIDES);
    Square sq = new Square();
    step("square " + sq.area());
    step("nonconst " + Shape.NONCONST.intValue());
    Cube c = new Cube();
    step("cube " + c.area());
    step("volume " + Solid.VOLUME.intValue());

    step("holder " + Holder.table.length);
    step("reentrant " + Reentrant.seen + " " + Reentrant.late);

    for (int i = 0; i < 3; i++) {
      Elem e = new Elem();
      Base b = new Derived();
      step("loop " + i + " " + e.v + (b != null));
    }
    System.out.println(Trace.log.toString());
  }
}
