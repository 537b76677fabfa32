// A store between a null test and an access through the tested reference,
// in a try statement: the optimiser moves the null check of the access up
// into the branch that found the reference null, then lets the access
// itself trap in place of the check. The store between them was then made
// before the trap, where the program never makes it.
public class StoreBeforeNullAccess {
  static int[] seen;
  static int[] kept;
  static int count;

  static void keep(int[] a) { kept = a; }

  static int loop(int n) {
    int s = 18;
    int[] a = null;
    int[] b = new int[1];
    if (b == null) {
      s = 1;
    } else {
      try {
        a[4] = 1;
      } catch (RuntimeException e) {
        seen = b;
      }
    }
    for (int i = 0; i < n; i++) {
      try {
        keep(a);
        if (a != null) { seen = a; }
        a[4] = 1;
      } finally { s += 13; }
    }
    return s;
  }

  static int caught(int n, int[] a) {
    int s = 0;
    for (int i = 0; i < n; i++) {
      try {
        count++;
        if (a != null) { seen = a; count += 10; }
        s += a.length;
      } catch (NullPointerException e) {
        s += 100;
      }
    }
    return s;
  }

  static int field(Box b, int v) {
    try {
      if (b != null) { seen = b.values; }
      b.n = v;
      return b.n;
    } catch (NullPointerException e) {
      return -1;
    }
  }

  static class Box {
    int n;
    int[] values = { 7 };
  }

  static String show(int[] a) { return a == null ? "null" : "[" + a.length + "]"; }

  public static void main(String[] args) {
    int[] some = new int[5];
    for (int n = 0; n < 3; n++) {
      seen = new int[1];
      int r;
      try { r = loop(n); } catch (RuntimeException e) { r = -77; }
      System.out.println("loop " + n + ": " + r + " " + show(seen) + " " + show(kept));
      seen = new int[2];
      count = 0;
      System.out.println("caught " + n + ": " + caught(n, null) + " " + show(seen) + " " + count);
      System.out.println("caught some " + n + ": " + caught(n, some) + " " + show(seen) + " " + count);
      seen = new int[3];
      System.out.println("field " + n + ": " + field(null, n) + " " + show(seen) + " " + field(new Box(), n) + " " + show(seen));
    }
  }
}
