package whole;

// A program for the whole-program stage: inheritance chains, interfaces,
// overrides reached only from library code (toString, compareTo for
// Arrays.sort, run for a Thread), static initialisers with and without
// effect, unused classes, methods and fields, string literals used and
// unused.
public class Main {
  static int counter;
  static String unusedText = "never read";
  static Ghost ghost;

  public static void main(String[] args) throws InterruptedException {
    Shape[] shapes = {new Circle(2), new Square(3)};
    for (int i = 0; i < shapes.length; i++) System.out.println(shapes[i].name() + " " + shapes[i].area());
    Item[] items = {new Item(3), new Item(1), new Item(2)};
    java.util.Arrays.sort(items);
    System.out.println(items[0] + " " + items[1] + " " + items[2]);
    Thread t = new Thread(new Worker());
    t.start();
    t.join();
    System.out.println(Holder.value);
    counter++;
    System.out.println(Quiet.flag ? "quiet" : "loud");
    Base b = new Leaf();
    System.out.println(b.describe());
    if (args.length > 5) System.out.println(new Rare().toString());
    Logs.log();
    if (args.length > 7) ghost.boo();
  }
}

class Ghost {
  void boo() { System.out.println("boo"); }
}

class Logs {
  static void log() { java.util.logging.Logger.getLogger("whole").fine("logged"); }
}

abstract class Shape {
  abstract String name();
  abstract int area();
  String unusedBase() { return "unused"; }
}

class Circle extends Shape {
  private final int r;
  Circle(int r) { this.r = r; }
  String name() { return "circle"; }
  int area() { return 3 * r * r; }
}

class Square extends Shape {
  private final int side;
  int writeOnly;
  Square(int side) { this.side = side; writeOnly = side; }
  String name() { return "square"; }
  int area() { return side * side; }
}

class Item implements Comparable {
  final int v;
  Item(int v) { this.v = v; }
  public int compareTo(Object o) { return v - ((Item) o).v; }
  public String toString() { return "item" + v; }
}

class Worker implements Runnable {
  public void run() { System.out.println("worker"); }
}

class Holder {
  static int value;
  static { value = compute(); }
  static int compute() { return 7; }
}

class Quiet {
  static boolean flag;
  static int ignored;
  static { ignored = 5; }
}

class Base {
  String describe() { return "base"; }
}

class Middle extends Base {
  String describe() { return "middle"; }
}

class Leaf extends Middle {
}

class Rare {
  public String toString() { return "rare"; }
}

class Unused {
  int f;
  void g() { f = 1; }
}
