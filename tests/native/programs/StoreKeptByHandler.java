// A local stored twice in one stretch of code, with an instruction that
// may throw between the stores, inside a try: the handler (and the code
// after it) must see the first store.  The first store's value was taken
// as killed by the second (the same block) and given a variable of its
// own, so the code after the catch read the value from before the try.
public class StoreKeptByHandler {
  static int refs(int n) {
    int s = 9;
    int[] a2 = new int[] { 2, 9 };
    int[] a3 = new int[] { 3, 9 };
    try {
      for (int i = 0; i < n; i++) {
      }
    } finally {
      s += 13;
    }
    int i0 = n;
    do {
      try {
        a3 = null;
        a2[2] = 1;
        a3 = null;
      } catch (RuntimeException e) {
      } finally {
        s += 13;
      }
    } while (--i0 > 0);
    return s * 10 + (a3 == null ? 1 : 2);
  }

  // Ints and longs, stored before a division by zero and after it.
  static long numbers(int n) {
    int k = 1;
    long v = 5L;
    try {
      k = n + 10;
      v = (long) n << 40;
      k = k / (n - n);
      v = -1L;
      k = 77;
    } catch (ArithmeticException e) {
      k += 1000;
      v += 3;
    }
    return k * 1000003L + v;
  }

  // Through a call that throws, in a loop.
  static int calls(int n) {
    String t = "x";
    int hits = 0;
    for (int i = 0; i < 3; i++) {
      try {
        t = "y" + i;
        check(i + n);
        t = "z";
      } catch (IllegalStateException e) {
        hits += t.length() * 10 + t.charAt(t.length() - 1);
      }
    }
    return hits * 7 + t.length();
  }

  static void check(int i) {
    if ((i & 1) == 0) throw new IllegalStateException();
  }

  public static void main(String[] args) {
    for (int n = 0; n < 4; n++) System.out.println(refs(n) + " " + numbers(n) + " " + calls(n));
  }
}
