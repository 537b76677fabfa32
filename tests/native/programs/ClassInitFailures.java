// Classes whose static initialiser ends by a throw: the first use throws
// what the initialiser threw (an exception wrapped in an
// ExceptionInInitializerError, an Error as it is), every later use
// NoClassDefFoundError, and the initialiser runs once.  The uses: static
// calls, static field reads and writes, instance creation and a subclass
// whose superclass fails, in loops, straight code and catch blocks.
public class ClassInitFailures {
  static int runs;
  static boolean fail = true;

  static class Bad extends Error {
  }

  static class Divides {
    static int v = 0;

    static {
      runs++;
      v = v / (v & 1);
    }

    static int get(int a) {
      return v ^ a;
    }
  }

  static class Throws {
    static int field = 5;

    static {
      runs++;
      if (fail) throw new IllegalStateException("throws");
    }
  }

  static class ThrowsError {
    int x = 1;

    static {
      runs++;
      if (fail) throw new Bad();
    }
  }

  static class Base {
    static int b = 1;

    static {
      runs++;
      if (fail) throw new ArrayIndexOutOfBoundsException(3);
    }
  }

  static class Sub extends Base {
    static int s = 2;

    static {
      runs++;
    }

    static int twice() {
      return 2 * s;
    }
  }

  static String name(Throwable t) {
    String n = t.getClass().getName();
    if (t instanceof ExceptionInInitializerError) {
      Throwable c = ((ExceptionInInitializerError) t).getException();
      n += "(" + (c == null ? "null" : c.getClass().getName()) + ")";
    }
    return n;
  }

  static void show(String what, Throwable t) {
    System.out.println(what + ": " + name(t));
  }

  static void callsInLoop() {
    for (int i = -3; i <= 3; i++) {
      try {
        System.out.println("call " + Divides.get(i));
        if (("".indexOf((char) 0) & 3) == 3) break;
      } catch (Throwable t) {
        show("call " + i, t);
      }
    }
  }

  static void fieldsStraight() {
    try {
      System.out.println("read " + Throws.field);
    } catch (Throwable t) {
      show("read", t);
    }
    try {
      Throws.field = 7;
      System.out.println("written");
    } catch (Throwable t) {
      show("write", t);
    }
    try {
      Throws.field += 1;
      System.out.println("updated");
    } catch (Throwable t) {
      show("update", t);
    }
  }

  static void newInCatch() {
    try {
      System.out.println("new " + new ThrowsError().x);
    } catch (Throwable t) {
      show("new", t);
      try {
        System.out.println("new again " + new ThrowsError().x);
      } catch (Throwable u) {
        show("new in catch", u);
        try {
          ThrowsError[] a = new ThrowsError[2];
          System.out.println("array " + a.length);
          System.out.println("element " + new ThrowsError().x);
        } catch (Throwable w) {
          show("new in nested catch", w);
        }
      }
    }
  }

  static void subclass() {
    for (int i = 0; i < 3; i++) {
      try {
        switch (i) {
          case 0:
            System.out.println("sub " + Sub.twice());
            break;
          case 1:
            System.out.println("sub field " + Sub.s);
            break;
          default:
            System.out.println("base field " + Base.b);
        }
      } catch (Throwable t) {
        show("subclass " + i, t);
      }
    }
  }

  static int whileWithExit() {
    int caught = 0;
    int i = 0;
    while (i < 5) {
      i++;
      try {
        Divides.v = i;
        if (i > 0) return -i;
      } catch (NoClassDefFoundError e) {
        caught++;
      } finally {
        caught += 10;
      }
    }
    return caught;
  }

  public static void main(String[] args) {
    callsInLoop();
    fieldsStraight();
    newInCatch();
    subclass();
    System.out.println("while " + whileWithExit());
    System.out.println("initialiser runs " + runs);
  }
}
