// A reference local that one arm of an if sets to null (inside a try with
// a finally) while the other arm reads the value stored before the if: the
// load in the other arm took the variable of the null store (the last
// store in code order) instead of the one whose store reaches it.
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

  public static void main(String[] args) {
    for (int n = 0; n < 5; n++) System.out.println(afterFinally(n) + " " + plain(n) + " " + loop(n));
  }
}
