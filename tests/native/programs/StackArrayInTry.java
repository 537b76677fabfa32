// Arrays of run-time length that stay in their method, made inside a try
// statement and read after a throw: GENSTACKALLOC+ made them on the stack
// by moving ESP, and the throw went back to the statement's trap frame
// with ESP as it was at the statement's entry, above the array; the calls
// of the handler and after it then overwrote the array.
public class StackArrayInTry {
  static int sum(int[] a) {
    int s = 0;
    for (int i = 0; i < a.length; i++) s = s * 3 + a[i];
    return s;
  }

  // Made in the protected code, read after the catch.
  static int afterCatch(int n) {
    int[] a0 = new int[1];
    int[] a1 = new int[] { 1, 23 };
    try {
      a1 = new int[(n & 3) + 1];
      a1[0] = 5;
      a0[4] = 1;
    } catch (RuntimeException e) {
    }
    int s = sum(a0);
    return s * 1000 + a1[0] * 10 + a1.length;
  }

  // Made in a catch of a try with a finally, read in the finally.
  static int inFinally(int n) {
    int[] a = null;
    int s = 0;
    try {
      try {
        s = 10 / (n - n);
      } catch (ArithmeticException e) {
        a = new int[n + 1];
        a[n] = 7;
        throw new IllegalStateException();
      } finally {
        s += sum(new int[] { 1, 2, 3 }) + (a == null ? -1 : a[n] * 100 + a.length);
      }
    } catch (IllegalStateException e) {
      s += 1;
    }
    return s;
  }

  // Made in a loop's try, each turn, the last one read after the loop.
  static int inLoop(int n) {
    int[] keep = new int[1];
    for (int i = 0; i < 3; i++) {
      try {
        int[] b = new int[n + i + 1];
        b[0] = i + 40;
        keep = b;
        if (i == 2) throw new RuntimeException();
      } catch (RuntimeException e) {
        keep[keep.length - 1] += sum(new int[] { i, i });
      }
    }
    return sum(keep);
  }

  public static void main(String[] args) {
    for (int n = 0; n < 5; n++) System.out.println(afterCatch(n) + " " + inFinally(n) + " " + inLoop(n));
  }
}
