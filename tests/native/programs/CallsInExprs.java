// Calls inside string concatenations and argument lists: the order in
// which arguments and operands are evaluated (left to right, logged),
// calls whose results are arguments of other calls several deep, long and
// double arguments beside ints and references, many arguments of mixed
// types, calls on the results of calls, virtual calls in concatenations,
// recursion inside argument lists, calls in array indexes and in the
// operands of conditions, a call that throws halfway through an argument
// list.
public class CallsInExprs {
  static StringBuffer log = new StringBuffer();
  int base;

  CallsInExprs(int base) {
    this.base = base;
  }

  static int n(int v) {
    log.append(v).append(' ');
    return v;
  }

  static long l(long v) {
    log.append(v).append("L ");
    return v;
  }

  static double d(double v) {
    log.append(v).append("D ");
    return v;
  }

  static String s(String v) {
    log.append(v).append(' ');
    return v;
  }

  static String flush() {
    String r = log.toString();
    log.setLength(0);
    return r;
  }

  static int sub(int a, int b) {
    return a - b;
  }

  static long mix(int a, long b, double c, String d, int e, long f, char g, boolean h, float i, short j) {
    return a + b + (long) c + d.length() + e + f + g + (h ? 1000 : 0) + (long) i + j;
  }

  static String join(String a, String b, String c) {
    return a + "+" + b + "+" + c;
  }

  int plus(int k) {
    return base + k;
  }

  CallsInExprs next(int k) {
    log.append("next").append(k).append(' ');
    return new CallsInExprs(base + k);
  }

  static int fib(int k) {
    return k < 2 ? k : fib(k - 1) + fib(k - 2);
  }

  static int fail(int k) {
    if (k > 2) throw new IllegalStateException("fail " + k);
    return k;
  }

  public String toString() {
    return "C" + base;
  }

  public static void main(String[] args) {
    System.out.println(sub(n(10), n(3)) + " " + flush());
    System.out.println(sub(sub(n(1), n(2)), sub(n(3), sub(n(4), n(5)))) + " " + flush());
    System.out.println("concat " + n(1) + n(2) + " " + s("a") + n(3) + l(4) + d(0.5) + " | " + flush());
    System.out.println(mix(n(1), l(1L << 33), d(2.75), s("four"), n(5), l(-6), 'A', n(8) > 7, 1.5f, (short) n(9)) + " "
                       + flush());
    System.out.println(join(s("x"), join(s("y"), s("z"), String.valueOf(n(7))), s("w") + n(8)) + " " + flush());
    CallsInExprs c = new CallsInExprs(100);
    System.out.println(c.next(1).next(2).plus(n(3)) + " " + c.next(n(4)).plus(c.next(5).plus(n(6))) + " " + flush());
    System.out.println("virtual " + c + " " + c.next(7) + " " + c.next(8).next(9) + " " + flush());
    System.out.println("fib " + fib(n(10)) + " " + sub(fib(12), fib(fib(6))) + " " + join("" + fib(3), "" + fib(4), "" + fib(5))
                       + " " + flush());
    int[] arr = {10, 20, 30, 40, 50};
    int idx = 0;
    arr[n(1)] = arr[n(2)] + arr[n(3) + idx++] * n(2);
    System.out.println("array " + arr[1] + " " + idx + " " + arr[sub(n(4), n(1))] + " " + flush());
    if (n(1) < n(2) && s("p").length() > n(0) || n(99) > 0) System.out.println("condition " + flush());
    int t = n(5) > n(3) ? n(7) : n(8);
    System.out.println("ternary " + t + " " + flush());
    try {
      System.out.println(sub(n(1), fail(n(2))) + sub(n(3), fail(n(4))) + sub(n(5), n(6)));
    } catch (IllegalStateException e) {
      System.out.println(e.getMessage() + " after " + flush());
    }
    long big = l(1L << 40) * n(3) + l(-1) / n(1) - (long) d(1e10);
    double dd = d(1.5) * n(4) + l(3) / d(2.0);
    System.out.println("arith " + big + " " + dd + " " + flush());
    String text = String.valueOf(n(4)) + String.valueOf(l(5)) + String.valueOf(d(0.25)) + String.valueOf(n(6) > 5)
                  + String.valueOf((char) n(65)) + String.valueOf(new char[] {(char) n(66)});
    System.out.println("valueOf " + text + " " + flush());
    StringBuffer sb = new StringBuffer();
    sb.append(n(1)).append(s("-")).append(l(2)).append(d(3.0)).append(c.next(1)).insert(n(0), s("^"));
    System.out.println("buffer " + sb + " " + flush());
    int acc = 0;
    for (int i = n(0); i < n(3); i = i + n(1)) acc += sub(n(i * 10), i);
    System.out.println("loop " + acc + " " + flush());
  }
}
