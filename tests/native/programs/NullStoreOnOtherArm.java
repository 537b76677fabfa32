// A reference local that one arm of an if stores to while the other arm
// (or the code after the if) reads the value stored before it: the load
// took the variable of the store met last in code order instead of the
// one whose store reaches it (a null read as the array, an array stored
// into an Object[] read as the null; a fault, or natc's internal failure
// under NOOPTIMIZE+).
public class NullStoreOnOtherArm {
  static int sum(int[] a) {
    if (a == null) return -9;
    int s = 0;
    for (int i = 0; i < a.length; i++) s = s * 3 + a[i];
    return s;
  }

  static int afterFinally(int n) {
    int s = 14;
    int[] a = new int[] { 3, 14 };
    if (n > 3) {
      try {
        a = null;
      } finally {
        s += 13;
      }
    } else {
      s += sum(a);
    }
    int i = 3;
    do {
      s = s * 7 + i;
    } while (--i > 0);
    return s;
  }

  // Without the finally, and with an object of another type.
  static int plain(int n) {
    String t = "abc";
    Object o = t;
    if (n > 1) {
      o = null;
      t = null;
    } else {
      return t.length() * 10 + o.hashCode() % 7;
    }
    return o == null && t == null ? -1 : 0;
  }

  // The null stored in a loop, read on the next turn's other arm.
  static int loop(int n) {
    int[] a = new int[] { 1, 2 };
    int s = 0;
    for (int i = 0; i < n; i++) {
      if ((i & 1) == 1) {
        try {
          a = null;
        } finally {
          s++;
        }
      } else {
        s = s * 5 + sum(a);
        a = new int[] { i, s };
      }
    }
    return s + sum(a);
  }

  static int[] pick(int[] a, int[] b, int s) {
    return (s & 1) == 0 ? a : b;
  }

  // The arm that stores comes first; the other stores the null into an
  // Object[].
  static int storedAway(int n, int[] p) {
    int s = 17;
    Object[] o = new Object[] { p, new int[1] };
    int[] a0 = null;
    int[] a1 = new int[3];
    int[] a2 = p;
    int[] a3 = new int[] { 3, 17 };
    if (a0 == a2) {
      a0 = a1;
    } else {
      o[0] = a0;
    }
    int i = 0;
    while (i++ < 2) {
    }
    try {
      a3 = pick(a3, a2, s + n);
    } finally {
      s += 13;
    }
    return s + (o[0] == null ? 100 : 200) + a3.length * 1000;
  }

  public static void main(String[] args) {
    int[] p = new int[] { 5, 6, 7 };
    for (int n = 0; n < 5; n++)
      System.out.println(afterFinally(n) + " " + plain(n) + " " + loop(n) + " " + storedAway(n, p));
  }
}
