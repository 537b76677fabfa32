// Members that a class or interface inherits from its superinterfaces:
// static fields read through a subinterface, an implementing class and its
// subclass (the field's interface is initialised, once, and the class
// is not); methods declared only in a superinterface called through a
// subinterface, on several levels and from two superinterfaces.
class Note {
  static StringBuffer text = new StringBuffer();

  static int mark(String s, int v) {
    text.append(s).append(' ');
    return v;
  }
}

interface Named {
  int NAME_LEN = Note.mark("Named", 4);

  String name();
}

interface Sized {
  int LIMIT = Note.mark("Sized", 100);
  int UNIT = 8;  // a constant

  int size();
}

interface Box extends Named, Sized {
  int BOX = Note.mark("Box", 3);

  int volume();
}

interface Crate extends Box {
  int weight();
}

class Wooden implements Crate {
  static int made = Note.mark("Wooden", 0);
  private final int n;

  Wooden(int n) {
    this.n = n;
  }

  public String name() {
    return "wooden" + n;
  }

  public int size() {
    return n * 2;
  }

  public int volume() {
    return n * n * n;
  }

  public int weight() {
    return n + 10;
  }
}

class Small extends Wooden {
  Small() {
    super(1);
  }

  public String name() {
    return "small";
  }
}

public class SuperInterfaceMembers {
  static int describe(Crate c) {
    // name() and size() are declared in Named and Sized only.
    String s = c.name() + ":" + c.size() + ":" + c.volume() + ":" + c.weight();
    Note.mark(s, 0);
    return c.size() + c.volume();
  }

  static int viaBox(Box b) {
    return b.size() * 1000 + b.volume();
  }

  static int viaNamed(Named n) {
    return n.name().length();
  }

  public static void main(String[] args) {
    Note.mark("start", 0);
    int unit = Crate.UNIT;
    Note.mark("unit" + unit, 0);
    int limit = Crate.LIMIT;
    Note.mark("limit" + limit, 0);
    Note.mark("limit-again" + Box.LIMIT + Wooden.LIMIT, 0);
    Note.mark("name-len" + Small.NAME_LEN, 0);
    Note.mark("box" + Wooden.BOX, 0);
    int sum = 0;
    for (int i = 1; i <= 3; i++) {
      Crate c = i == 2 ? (Crate) new Small() : new Wooden(i);
      sum += describe(c);
      sum += viaBox(c) + viaNamed(c);
    }
    Note.mark("sum" + sum, 0);
    System.out.println(Note.text.toString());
  }
}
