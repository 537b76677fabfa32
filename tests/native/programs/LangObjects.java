// The library's java.lang for objects: Object.clone of objects and of
// arrays of every type (shallow), CloneNotSupportedException, getClass and
// the names of classes, nested classes and arrays, `outer.new Inner()`,
// Throwable's text, message and cause, ExceptionInInitializerError and the
// NoClassDefFoundError of a class whose initialiser failed,
// IllegalStateException, identity hash codes that stay.
class Point implements Cloneable {
  int x, y;
  long stamp;
  double weight;
  String label;
  int[] extra;

  Point(int x, int y) {
    this.x = x;
    this.y = y;
    stamp = 1L << 40 | x;
    weight = x / 4.0;
    label = "p" + x + "," + y;
    extra = new int[] {x, y};
  }

  Point copy() {
    try {
      return (Point) clone();
    } catch (CloneNotSupportedException e) {
      return null;
    }
  }

  public String toString() {
    return label + "[" + x + " " + y + " " + stamp + " " + weight + " " + extra[0] + extra[1] + "]";
  }
}

class Point3 extends Point {
  int z = 9;

  Point3(int x, int y, int z) {
    super(x, y);
    this.z = z;
  }

  public String toString() {
    return super.toString() + "z" + z;
  }
}

class Plain {
  int v = 3;

  Object tryClone() throws CloneNotSupportedException {
    return clone();
  }
}

class Outer {
  int base;

  Outer(int base) {
    this.base = base;
  }

  class Inner {
    int k;

    Inner(int k) {
      this.k = k;
    }

    int sum() {
      return base + k;
    }
  }

  static class Nested {
    public String toString() {
      return "nested";
    }
  }
}

class BadInit {
  static int value = 10 / Integer.parseInt("0");
}

class BadState {
  static int value;

  static {
    if (value == 0) throw new IllegalStateException("refused");
  }
}

class Refused extends Error {
  Refused(String m) {
    super(m);
  }
}

class BadError {
  static int value = 1;

  static {
    if (value == 1) throw new Refused("no");
  }
}

class Counter {
  private int n;

  int next() {
    if (n >= 3) throw new IllegalStateException("exhausted after " + n);
    return ++n;
  }
}

public class LangObjects {
  static void show(String what, Throwable t) {
    System.out.println(what + ": " + t + " | " + t.getMessage() + " | " + t.getClass().getName() + " | cause "
                       + t.getCause());
  }

  public static void main(String[] args) throws Exception {
    Point p = new Point(3, 4);
    Point q = p.copy();
    System.out.println(q + " same " + (p == q) + " shares extra " + (p.extra == q.extra) + " class "
                       + (p.getClass() == q.getClass()));
    q.x = 7;
    q.extra[0] = 5;
    System.out.println(p + " / " + q);
    Point3 r = new Point3(1, 2, 3);
    Point r2 = r.copy();
    System.out.println(r2 + " " + r2.getClass().getName() + " " + (r2 instanceof Point3));
    try {
      new Plain().tryClone();
      System.out.println("cloned a Plain");
    } catch (CloneNotSupportedException e) {
      show("plain", e);
    }

    int[] ia = {1, -2, 3};
    long[] la = {1L << 50, -1};
    double[] da = {0.5, -0.0};
    float[] fa = {1.5f, 0.1f};
    char[] ca = {'h', 'i'};
    byte[] ba = {-128, 127};
    short[] sa = {-32768, 32767};
    boolean[] za = {true, false, true};
    String[] str = {"a", null, "c"};
    int[][] grid = {{1, 2}, {3}};
    int[] ia2 = (int[]) ia.clone();
    ia2[0] = 100;
    long[] la2 = (long[]) la.clone();
    double[] da2 = (double[]) da.clone();
    float[] fa2 = (float[]) fa.clone();
    char[] ca2 = (char[]) ca.clone();
    byte[] ba2 = (byte[]) ba.clone();
    short[] sa2 = (short[]) sa.clone();
    boolean[] za2 = (boolean[]) za.clone();
    String[] str2 = (String[]) str.clone();
    int[][] grid2 = (int[][]) grid.clone();
    grid2[1][0] = 33;
    System.out.println(ia[0] + " " + ia2[0] + " " + ia2[1] + ia2[2] + " " + ia2.length);
    System.out.println(la2[0] + " " + la2[1] + " " + da2[0] + " " + da2[1] + " " + fa2[0] + " " + fa2[1]);
    System.out.println(new String(ca2) + " " + ba2[0] + " " + ba2[1] + " " + sa2[0] + " " + sa2[1] + " " + za2[0]
                       + za2[1] + za2[2] + " " + za2.length);
    System.out.println(str2[0] + str2[1] + str2[2] + " " + (str2 != str) + " " + grid[1][0] + " "
                       + (grid2[0] == grid[0]) + " " + grid2.length);
    Object[] empty = new Object[0];
    System.out.println("empty " + ((Object[]) empty.clone()).length + " " + (empty.clone() != empty));

    Object[] samples = {p, r, "s", new Integer(1), new StringBuffer(), ia, la, da, fa, ca, ba, sa, za, str, grid,
                        new Outer.Nested(), new Object[2][2][2], new Point[1], new char[1][1], empty};
    for (int i = 0; i < samples.length; i++)
      System.out.println(i + " " + samples[i].getClass().getName() + " " + samples[i].getClass());
    System.out.println(ia.getClass() == ia2.getClass());
    System.out.println(ia.getClass() == la.getClass());
    System.out.println(str.getClass().isArray() + " " + p.getClass().isArray());
    Object plain = new Object();
    System.out.println(plain.hashCode() == plain.hashCode() && plain.hashCode() == System.identityHashCode(plain));
    System.out.println(plain.toString().startsWith("java.lang.Object@") + " " + plain.equals(plain) + " "
                       + plain.equals(new Object()));

    Outer o = new Outer(40);
    Outer.Inner in = o.new Inner(2);
    Outer.Inner in2 = new Outer(100).new Inner(in.sum());
    System.out.println(in.sum() + " " + in2.sum() + " " + in.getClass().getName());
    Outer none = null;
    try {
      none.new Inner(1);
      System.out.println("made an Inner of null");
    } catch (NullPointerException e) {
      System.out.println("inner of null: " + e.getClass().getName());
    }

    show("plain throwable", new Throwable());
    show("with message", new Exception("boom"));
    show("arith", new ArithmeticException("/ by zero"));
    Exception cause = new IllegalArgumentException("bad");
    show("wrapped", new RuntimeException(cause));
    show("both", new RuntimeException("outer", cause));
    show("null cause", new Error((Throwable) null));
    Throwable t = new Exception("late");
    t.initCause(cause);
    show("initCause", t);
    try {
      t.initCause(null);
    } catch (IllegalStateException e) {
      show("initCause twice", e);
    }
    try {
      Throwable self = new Throwable();
      self.initCause(self);
    } catch (IllegalArgumentException e) {
      show("self", e);
    }

    try {
      System.out.println(BadInit.value);
    } catch (ExceptionInInitializerError e) {
      show("init", e);
      show("init cause", e.getCause());
      System.out.println(e.getException() == e.getCause());
    }
    try {
      System.out.println(BadInit.value);
    } catch (NoClassDefFoundError e) {
      System.out.println("again: " + e.getClass().getName() + " " + e.getMessage());
    }
    try {
      System.out.println(BadState.value);
    } catch (ExceptionInInitializerError e) {
      show("init state", e);
    }
    try {
      System.out.println(BadError.value);
    } catch (Refused e) {
      show("init error", e);
    }
    try {
      System.out.println(BadError.value);
    } catch (NoClassDefFoundError e) {
      System.out.println("again: " + e.getClass().getName() + " " + e.getMessage());
    }
    Counter c = new Counter();
    try {
      for (int i = 0; i < 10; i++) System.out.println("next " + c.next());
    } catch (IllegalStateException e) {
      show("counter", e);
    }
    show("ase", new ArrayStoreException("java.lang.Integer"));
    show("eiie", new ExceptionInInitializerError("text"));
  }
}
