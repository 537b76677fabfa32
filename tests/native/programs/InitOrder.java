// Class initialisation order: static fields and static blocks in text
// order, the superclass before the class, initialisation at the first
// active use only (a static call, a static field read or write, new), not
// for constants, not for arrays of the class (new C[2] initialises nothing
// until the first instance), an interface's non-constant fields set when
// the interface is first read (not when an implementing class is
// initialised), instance initialisers and field initialisers around the
// constructors of a chain, a virtual call from a super constructor that
// sees the subclass's fields still at their defaults, and the superclass
// of a class without static members initialised by its first instance.
class Trace {
  static StringBuffer text = new StringBuffer();

  static int mark(String s) {
    text.append(s).append(' ');
    return text.length();
  }
}

class Base {
  static int a = Trace.mark("Base.a");
  static {
    Trace.mark("Base.static");
  }
  int field = Trace.mark("Base.field");

  {
    Trace.mark("Base.init");
  }

  Base() {
    Trace.mark("Base()");
    describe();
  }

  void describe() {
    Trace.mark("Base.describe");
  }
}

class Derived extends Base {
  static int b = Trace.mark("Derived.b");
  static final int CONSTANT = 42;
  static final String NAME = "derived";
  static final Integer BOXED = new Integer(Trace.mark("Derived.BOXED"));
  int value = 7;
  String label = "set";

  {
    Trace.mark("Derived.init(value=" + value + ")");
  }

  Derived() {
    super();
    Trace.mark("Derived()");
  }

  Derived(int v) {
    this();
    value = v;
    Trace.mark("Derived(int)");
  }

  void describe() {
    Trace.mark("Derived.describe(value=" + value + ",label=" + label + ")");
  }

  static void touch() {
    Trace.mark("Derived.touch");
  }
}

interface Keys {
  int PLAIN = 5;
  Integer NONCONST = new Integer(Trace.mark("Keys.NONCONST"));
  String TEXT = "text" + Trace.mark("Keys.TEXT");
}

class Keyed implements Keys {
  static int k = Trace.mark("Keyed.k");

  int plain() {
    return PLAIN;
  }
}

class Element {
  static int count = Trace.mark("Element.count");
  int id;

  Element(int id) {
    this.id = id;
  }
}

class Writer {
  static int w = Trace.mark("Writer.w");
  static int target;
}

class Chain1 {
  static int v = Trace.mark("Chain1") + Chain2.v;
}

class Chain2 {
  static int v = Trace.mark("Chain2(Chain1.v=" + Chain1.v + ")");
}

class Loud {
  static int loud = Trace.mark("Loud.loud");
}

class Quiet extends Loud {
  int q = 1;
}

public class InitOrder {
  static int main = Trace.mark("InitOrder");

  // Prints what happened since the last step, so that the first line that
  // differs from java's shows where.
  static void step(String s) {
    System.out.println(Trace.text + "| " + s);
    Trace.text.setLength(0);
  }

  public static void main(String[] args) {
    step("constant");
    int c = Derived.CONSTANT + Derived.NAME.length();
    step("constant=" + c);
    step("array");
    Element[] elements = new Element[3];
    Element[][] grid = new Element[2][2];
    step("arrays=" + elements.length + grid[1].length);
    elements[0] = new Element(1);
    step("element=" + elements[0].id);
    step("touch");
    Derived.touch();
    step("new");
    Derived d = new Derived(9);
    step("value=" + d.value);
    new Derived();
    step("keyed");
    Keyed keyed = new Keyed();
    step("plain=" + keyed.plain());
    try {
      step("nonconst=" + Keys.NONCONST.intValue());
      step("text=" + Keys.TEXT.length());
    } catch (RuntimeException e) {
      step("keys " + e);
    }
    step("write");
    Writer.target = 5;
    step("quiet");
    Quiet quiet = new Quiet();
    step("quiet=" + quiet.q);
    step("chain");
    step("chain=" + (Chain1.v > 0) + (Chain2.v > 0));
    step("boxed=" + (Derived.BOXED.intValue() > 0));
  }
}
