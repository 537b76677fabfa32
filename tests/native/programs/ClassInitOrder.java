// When classes and interfaces are initialised: a class at its first
// instance, static method call or non-constant static field access, its
// superclass first; creating an array of a class's instances initialises
// nothing; an interface at the first access of one of its non-constant
// fields, not when a class implementing it is initialised; constants
// initialise nothing; a class whose initialiser is under way counts as
// initialised.  A store into a static field initialises the field's class
// at the store, after the value stored is computed; a compound assignment
// reads the field first, so its class is initialised before the operand.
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

class StoredInto {
  static int x;
  static { Trace.mark("StoredInto"); }
}

class StoredFrom {
  static int y = Trace.mark("StoredFrom");
}

class StoredAsValue {
  static int z;
  static { Trace.mark("StoredAsValue"); }
}

class Updated {
  static int u;
  static { Trace.mark("Updated"); }
}

class StoredBySource {
  static int w;
  static { Trace.mark("StoredBySource"); }
}

class StoredFromSource {
  static int v = Trace.mark("StoredFromSource");
}

class Overwritten {
  static String o = "initial";
  static { Trace.mark("Overwritten"); }
}

public class ClassInitOrder {
  static void step(String s) {
    Trace.mark("|" + s);
  }

  static String made(String s) {
    Trace.mark(s);
    return s;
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

    StoredInto.x = Trace.mark("value");
    step("stored " + StoredInto.x);
    StoredBySource.w = StoredFromSource.v;
    step("copied " + StoredBySource.w);
    int z = (StoredAsValue.z = Trace.mark("assigned")) + 1;
    step("as value " + z);
    Overwritten.o = made("stored");
    step("kept " + Overwritten.o);
    Updated.u += Trace.mark("operand");
    step("updated " + Updated.u);

    for (int i = 0; i < 3; i++) {
      Elem e = new Elem();
      Base b = new Derived();
      step("loop " + i + " " + e.v + (b != null));
    }
    System.out.println(Trace.log.toString());
  }
}
