// A value computed before a statement that may throw and stored into a
// local after it, inside a try statement whose handler goes on with the
// local: when the statement throws, the local keeps its earlier value.
public class HandlerSeesLocalBeforeStore {
  static long log;

  static void mix(long v) { log = log * 1000003L + v; }

  static int[] make(int k) {
    int[] a = new int[k];
    return a;
  }

  static long size(int[] a) { return a == null ? -9 : a.length; }

  // Two allocations that run together unless the store between them throws.
  static long arrays(int n) {
    long s = 0L;
    int[] a0 = new int[(n & 3) + 1];
    int[] a1 = null;
    int[] a2 = new int[3];
    try {
      a1 = new int[(n & 3) + 1];
      a0[n] = 1;
      a2 = make(1);
      s += size(a1);
    } catch (ArrayIndexOutOfBoundsException e) {
      s += 100;
    } finally {
      s += 13;
    }
    return s * 31 + size(a0) * 7 + size(a1) * 5 + size(a2);
  }

  // The same product before and after a store that may throw.
  static int products(int[] a, int i, int p, int q) {
    int y = 5;
    int x = 0;
    try {
      x = p * q;
      a[i] = x;
      y = p * q;
    } catch (ArrayIndexOutOfBoundsException e) {
      y += 1000;
    }
    return x * 7 + y;
  }

  // A field read before a call that may throw, stored into a local after it.
  static int[] box = { 42 };

  static void maybe(int k) { if (k > 2) throw new IllegalStateException(); }

  static int fields(int k) {
    int y = -1;
    int t = 0;
    try {
      t = box[0];
      maybe(k);
      y = box[0];
    } catch (IllegalStateException e) {
      y -= 10;
    }
    return y * 3 + t;
  }

  public static void main(String[] args) {
    int[] a = new int[2];
    for (int n = 0; n < 6; n++) {
      mix(arrays(n));
      mix(products(a, n - 2, n + 3, n - 7));
      mix(fields(n));
      System.out.println(n + " " + arrays(n) + " " + products(a, n - 2, n + 3, n - 7) + " " + fields(n) + " " + log);
    }
  }
}
