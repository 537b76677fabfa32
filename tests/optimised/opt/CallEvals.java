package opt;

// Calls and array loops that the tree optimiser rewrites (inlining, tail
// calls, loop versioning), each a static method of int parameters with an
// int result.  main prints one line per case: the method, its arguments
// and "= result", or "= threw" and the exception's class name.  The cases
// run in order and share the static fields, so that a later case reads
// what an earlier one wrote before it threw.
public class CallEvals {
  static int written;
  static int[] shared;

  static int sq(int x) {
    return x * x;
  }

  static int sumOfSquares(int x, int y) {
    return sq(x) + sq(y + 1);
  }

  static int diff(int[] x, int[] y) {
    return x[0] - y[0];
  }

  // The second argument assigns the variable passed first.
  static int passedEarlier(int m, int n) {
    int[] p = new int[] {m};
    int[] q = new int[] {n};
    return diff(p, p = q);
  }

  static int fail(int x) {
    written = x;
    throw new IllegalStateException();
  }

  static int onlyThrows(int x, int y) {
    return x + fail(y);
  }

  static int lastWritten(int x, int y) {
    return written + x;
  }

  static int down(int n, int acc) {
    if (n == 0) return acc;
    return down(n - 1, acc + 2);
  }

  static int swap(int a, int b, int k) {
    if (k == 0) return a * 10 + b;
    return swap(b, a, k - 1);
  }

  static int fact(int n, int y) {
    if (n <= 1) return 1;
    return n * fact(n - 1, y);
  }

  // a[i] for i from 0 to z in an array of n.
  static int fill(int n, int z) {
    int[] a = new int[n];
    int s = 0;
    for (int i = 0; i <= z; i++) {
      a[i] = i;
      written = i;
      s += a[i];
    }
    return s;
  }

  static int plusOne(int n, int z) {
    int[] a = new int[n];
    int s = 0;
    for (int i = 0; i <= z; i++) {
      a[i + 1] = i;
      written = i;
      s += a[i + 1];
    }
    return s;
  }

  static int minusThree(int from, int to) {
    int[] a = new int[8];
    int s = 0;
    for (int i = from; i < to; i++) {
      a[i - 3] = i;
      written = i;
      s += a[i - 3];
    }
    return s;
  }

  static int downwards(int n, int from) {
    int[] a = new int[n];
    int s = 0;
    for (int i = from; i >= 0; i--) {
      a[i] = i;
      written = i;
      s += a[i] * 2;
    }
    return s;
  }

  static int downByTwo(int n, int from) {
    int[] a = new int[n];
    int s = 0;
    for (int i = from; i >= 1; i -= 2) {
      a[i - 1] = i;
      written = i;
      s += a[i - 1];
    }
    return s;
  }

  static void shrink() {
    shared = new int[1];
  }

  // The loop's array is a field that a call in the body replaces by a
  // shorter one.
  static int shrinking(int n, int z) {
    shared = new int[n];
    int s = 0;
    for (int i = 0; i <= z; i++) {
      shared[i] = i;
      written = i;
      shrink();
      s++;
    }
    return s;
  }

  int[] a;
  int v;

  void shrinkField() {
    a = new int[1];
  }

  // The loop's array is this.a, which a call in the body replaces.
  int fillShrinking(int z) {
    int s = 0;
    for (int i = 0; i <= z; i++) {
      a[i] = i;
      written = i;
      shrinkField();
      s++;
    }
    return s;
  }

  static int fieldShrinking(int n, int z) {
    CallEvals c = new CallEvals();
    c.a = new int[n];
    return c.fillShrinking(z);
  }

  CallEvals self(CallEvals o) {
    return this;
  }

  // The argument assigns the variable whose object receives the call.
  static int receiverAssigned(int m, int n) {
    CallEvals p = new CallEvals();
    p.v = m;
    CallEvals q = new CallEvals();
    q.v = n;
    return p.self(p = q).v * 100 + p.v;
  }

  static void line(String name, int[] args, int result) {
    StringBuffer b = new StringBuffer(name);
    for (int i = 0; i < args.length; i++) b.append(' ').append(args[i]);
    System.out.println(b.append(" = ").append(result).toString());
  }

  static void threw(String name, int[] args, Throwable t) {
    StringBuffer b = new StringBuffer(name);
    for (int i = 0; i < args.length; i++) b.append(' ').append(args[i]);
    System.out.println(b.append(" = threw ").append(t.getClass().getName()).toString());
  }

  static void run(String name, int x, int y) {
    int[] args = new int[] {x, y};
    try {
      int r;
      if (name.equals("sumOfSquares")) r = sumOfSquares(x, y);
      else if (name.equals("passedEarlier")) r = passedEarlier(x, y);
      else if (name.equals("onlyThrows")) r = onlyThrows(x, y);
      else if (name.equals("lastWritten")) r = lastWritten(x, y);
      else if (name.equals("down")) r = down(x, y);
      else if (name.equals("fact")) r = fact(x, y);
      else if (name.equals("fill")) r = fill(x, y);
      else if (name.equals("plusOne")) r = plusOne(x, y);
      else if (name.equals("minusThree")) r = minusThree(x, y);
      else if (name.equals("downwards")) r = downwards(x, y);
      else if (name.equals("downByTwo")) r = downByTwo(x, y);
      else if (name.equals("shrinking")) r = shrinking(x, y);
      else if (name.equals("fieldShrinking")) r = fieldShrinking(x, y);
      else if (name.equals("receiverAssigned")) r = receiverAssigned(x, y);
      else throw new IllegalArgumentException(name);
      line(name, args, r);
    } catch (RuntimeException e) {
      threw(name, args, e);
    }
  }

  public static void main(String[] a) {
    final int max = 2147483647;
    final int min = -2147483648;
    run("sumOfSquares", 3, 4);
    run("sumOfSquares", 46341, -1);
    run("passedEarlier", 9, 4);
    run("onlyThrows", 1, 7);
    run("lastWritten", 0, 0);
    run("down", 1000000, 0);
    run("down", 0, 5);
    System.out.println("swap 1 2 3 = " + swap(1, 2, 3));
    System.out.println("swap 1 2 4 = " + swap(1, 2, 4));
    run("fact", 10, 0);
    run("fill", 10, 9);
    run("fill", 10, 10);
    run("lastWritten", 0, 0);
    run("fill", 0, -1);
    run("fill", 3, max);
    run("lastWritten", 0, 0);
    run("plusOne", 10, 8);
    run("plusOne", 10, 9);
    run("lastWritten", 0, 0);
    run("plusOne", 10, max);
    run("lastWritten", 0, 0);
    run("minusThree", 3, 11);
    run("minusThree", 2, 5);
    run("lastWritten", 0, 0);
    run("minusThree", min, min + 4);
    run("lastWritten", 0, 0);
    run("minusThree", max - 2, max);
    run("downwards", 5, 4);
    run("downwards", 5, 5);
    run("lastWritten", 0, 0);
    run("downwards", 5, -3);
    run("downByTwo", 6, 6);
    run("downByTwo", 6, 7);
    run("lastWritten", 0, 0);
    run("shrinking", 10, 0);
    run("shrinking", 10, 5);
    run("lastWritten", 0, 0);
    run("fieldShrinking", 10, 0);
    run("fieldShrinking", 10, 3);
    run("lastWritten", 0, 0);
    run("receiverAssigned", 9, 4);
  }
}
