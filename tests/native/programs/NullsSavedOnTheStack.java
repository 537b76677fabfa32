// A null pushed as an argument and saved into a temporary (an array
// initialiser among the later arguments is a statement of its own) takes
// the type its use wants: an interface that the class of a temporary
// shared with an earlier argument does not implement, an array, a class.
public class NullsSavedOnTheStack {
  interface Shape {
    int area();
  }

  interface Named {
    String name();
  }

  static class Box implements Shape {
    int w;

    Box(int w) {
      this.w = w;
    }

    public int area() {
      return w * w;
    }
  }

  static class Plain {
    int k = 3;
  }

  static class Base {
    int sum;

    Base(Shape s, char[] c, String t) {
      sum = (s == null ? 100 : s.area()) + c.length + c[0] + t.length();
    }
  }

  static class Derived extends Base implements Named {
    Derived() {
      super(null, new char[] {(char) 32767}, ((char) 25053) + "Hello");
    }

    Derived(Shape s) {
      super(s, new char[] {'a', 'b'}, "x");
    }

    public String name() {
      return "d" + sum;
    }
  }

  static Shape kept;
  static Named[] names = new Named[2];
  static long acc;

  static void mix(long v) {
    acc = acc * 31 + v;
  }

  static void shape(Shape s, char[] c) {
    mix(s == null ? -1 : s.area());
    mix(c.length + c[0]);
  }

  static void plain(Plain p, char[] c) {
    mix(p == null ? -2 : p.k);
    mix(c[c.length - 1]);
  }

  static void named(Named n, int[] a, Shape s) {
    mix(n == null ? -3 : n.name().length());
    mix(a.length + a[0]);
    mix(s == null ? -4 : s.area());
  }

  static void arrays(int[] a, char[] c, Object o) {
    mix(a == null ? -5 : a.length);
    mix(c[0]);
    mix(o == null ? -6 : 6);
  }

  static Shape pick(int i) {
    Shape[] all = {null, new Box(i), null};
    return all[i % 3];
  }

  public static void main(String[] args) {
    shape(null, new char[] {'q'});
    plain(new Plain(), new char[] {'r'});
    shape(null, new char[] {'s', 't'});
    plain(null, new char[] {'u'});
    named(null, new int[] {7, 8}, null);
    named(new Derived(), new int[] {9}, new Box(4));
    arrays(null, new char[] {'v'}, null);
    mix(new Derived().sum);
    mix(new Derived(new Box(5)).sum);
    mix(new Derived(null).sum);
    for (int i = 0; i < 4; i++) {
      kept = pick(i);
      shape(kept, new char[] {(char) ('a' + i)});
      names[i & 1] = i > 1 ? new Derived() : null;
      named(names[0], new int[] {i}, kept);
    }
    System.out.println(acc);
  }
}
