// A call of a static method initialises the method's class, and so its
// superclasses first, before the method runs, also when the class has no
// static initialiser of its own: the superclass's initialiser ran only
// when the method first touched a static variable of it, after what the
// method had done before.
public class SuperclassInitOnStaticCall {
  static StringBuffer log = new StringBuffer();
  static long ck;

  static void mix(long v) { ck = ck * 1000003L + v; }

  static class Base {
    static int counter = init("Base");
    static Leaf made = new Leaf();
    int f0;
    { mix(f0 + 7); }
  }

  static class Middle extends Base {
    static void touch() { log.append("touch "); mix(3); --Base.made.f5; }
    static int value(int x) { log.append("value "); return x * 2 + Base.counter; }
  }

  static class Leaf extends Middle {
    int f5;
    static int twice(int x) { log.append("twice "); return 2 * x; }
  }

  static class Other extends Base {
    static int get() { return 11; }
  }

  static int init(String name) { log.append("init " + name + " "); return 100; }

  public static void main(String[] args) {
    Middle.touch();
    System.out.println(ck + " " + log);
    log.setLength(0);
    System.out.println(Middle.value(4) + " " + Leaf.twice(5) + " " + Other.get() + " " + log);
  }
}
