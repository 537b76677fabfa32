// Virtual and interface dispatch over deep hierarchies: a chain of nine
// classes overriding some methods at some levels, super calls climbing
// several levels, interfaces implemented at different depths and extended
// by other interfaces, an interface method inherited from a superclass
// that does not implement the interface, abstract methods, private and
// static methods that do not override, fields hidden by subclasses, and
// calls through every static type of the chain.
interface Named {
  String name();
}

interface Sized {
  int size();
}

interface Shape extends Named, Sized {
  int corners();
}

interface Fancy extends Shape {
  String fancy();
}

abstract class K0 {
  String tag = "k0";

  abstract int id();

  int depth() {
    return 0;
  }

  String who() {
    return "K0/" + id() + "/" + depth() + "/" + secret() + "/" + hello();
  }

  private String secret() {
    return "s0";
  }

  static String hello() {
    return "h0";
  }

  public String name() {
    return "name0";
  }
}

class K1 extends K0 {
  String tag = "k1";

  int id() {
    return 1;
  }

  int depth() {
    return 1;
  }
}

class K2 extends K1 implements Named {
  int id() {
    return 2;
  }

  String who() {
    return "K2<" + super.who() + ">";
  }
}

class K3 extends K2 implements Sized {
  String tag = "k3";

  int depth() {
    return super.depth() + 2;
  }

  public int size() {
    return 3;
  }

  private String secret() {
    return "s3";
  }

  static String hello() {
    return "h3";
  }
}

class K4 extends K3 {
  int id() {
    return 4 + super.id() * 10;
  }
}

class K5 extends K4 implements Shape {
  public int corners() {
    return 5;
  }

  public String name() {
    return "name5";
  }
}

class K6 extends K5 {
  int depth() {
    return 6 + super.depth() * 100;
  }

  public int size() {
    return super.size() + 60;
  }
}

class K7 extends K6 implements Fancy {
  String tag = "k7";

  public String fancy() {
    return "fancy7:" + name() + ":" + corners();
  }

  String who() {
    return "K7[" + super.who() + "]";
  }
}

class K8 extends K7 {
  int id() {
    return 8;
  }

  public int corners() {
    return 8 + super.corners();
  }

  public String name() {
    return "name8<" + super.name() + ">";
  }
}

public class Dispatch {
  static String viaNamed(Named n) {
    return n == null ? "-" : n.name();
  }

  static String viaSized(Sized s) {
    return s == null ? "-" : String.valueOf(s.size());
  }

  static String viaShape(Shape s) {
    return s == null ? "-" : s.name() + "/" + s.size() + "/" + s.corners();
  }

  public static void main(String[] args) {
    K0[] all = {new K1(), new K2(), new K3(), new K4(), new K5(), new K6(), new K7(), new K8()};
    for (int i = 0; i < all.length; i++) {
      K0 k = all[i];
      Named n = k instanceof Named ? (Named) k : null;
      Sized s = k instanceof Sized ? (Sized) k : null;
      Shape sh = k instanceof Shape ? (Shape) k : null;
      String fancy = k instanceof Fancy ? ((Fancy) k).fancy() : "-";
      System.out.println(k.getClass().getName() + " " + k.id() + " " + k.depth() + " " + k.who() + " " + k.name() + " "
                         + viaNamed(n) + " " + viaSized(s) + " " + viaShape(sh) + " " + fancy + " " + k.tag);
    }
    K8 k8 = new K8();
    K7 k7 = k8;
    K5 k5 = k8;
    K3 k3 = k8;
    K1 k1 = k8;
    Fancy f = k8;
    Shape sh = k8;
    Sized si = k8;
    Named na = k8;
    System.out.println(k8.id() + " " + k7.id() + " " + k5.id() + " " + k3.id() + " " + k1.id());
    System.out.println(k8.tag + " " + k7.tag + " " + k5.tag + " " + k3.tag + " " + k1.tag + " " + ((K0) k8).tag);
    System.out.println(f.fancy() + " " + sh.corners() + " " + si.size() + " " + na.name() + " " + f.size() + " "
                       + ((Shape) f).name() + " " + ((Named) sh).name());
    System.out.println((k1 instanceof Fancy) + " " + (new K4() instanceof Shape) + " " + (new K5() instanceof Fancy)
                       + " " + (new K2() instanceof Sized) + " " + (k3 instanceof Named) + " " + K3.hello() + " "
                       + K0.hello());
    Object[] objects = {new K2(), "str", new K6(), new Integer(1), null};
    int named = 0, sized = 0, casts = 0;
    for (int i = 0; i < objects.length; i++) {
      if (objects[i] instanceof Named) named++;
      if (objects[i] instanceof Sized) sized++;
      try {
        Shape s = (Shape) objects[i];
        casts += s == null ? 10 : 1;
      } catch (ClassCastException e) {
        casts += 100;
      }
    }
    System.out.println("tests " + named + " " + sized + " " + casts);
    long sum = 0;
    for (int r = 0; r < 1000; r++) {
      K0 k = all[r % all.length];
      sum += k.id() * 31 + k.depth();
      if (k instanceof Sized) sum += ((Sized) k).size();
      if (k instanceof Shape) sum ^= ((Shape) k).corners();
    }
    System.out.println("sum " + sum);
  }
}
