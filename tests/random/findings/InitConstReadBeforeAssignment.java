// Found by tools/randjava (seeds 6001 at full size and 960003 --small),
// written small by hand; option set InitConst+.
// A static field given a constant in the class initialiser is read, through
// a method the initialiser calls first, before that assignment: java reads
// the default 0; with InitConst+ the constant becomes the field's initial
// value, so the earlier read sees it already.  The other classes read a
// field before its constant through another class's method, through the
// constructor of an object the initialiser allocates, and from their
// superclass's initialiser, which runs first; the last ones give their
// fields constants before any other code runs.
public class InitConstReadBeforeAssignment {
  static int y = peek();
  static int x = 5;
  static long z = 7L;

  static int peek() {
    return x;
  }

  static class Base {
    static int seen = Derived.peek();
  }

  static class Derived extends Base {
    static int d = 8;

    static int peek() {
      return d;
    }
  }

  static class Three {
    static int a = 1;
    static int b = Reader.read();
    static int c = 3;
  }

  static class Reader {
    static int read() {
      return Three.c;
    }
  }

  static class Made {
    static int seen;
    static Made made = new Made();
    static int k = 6;

    Made() {
      seen = k;
    }
  }

  static class Plain {
    static int v = 4;
    static String s = "s";
    static int w = v + 1;
    static int q;

    static {
      q = 9;
    }
  }

  public static void main(String[] args) {
    System.out.println(y + " " + x + " " + z);
    System.out.println(Derived.d + " " + Base.seen);
    System.out.println(Three.a + " " + Three.b + " " + Three.c);
    System.out.println(Made.k + " " + Made.seen);
    System.out.println(Plain.v + " " + Plain.s + " " + Plain.w + " " + Plain.q);
  }
}
