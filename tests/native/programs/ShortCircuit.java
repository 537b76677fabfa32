// Short-circuit and conditional expressions: every combination of four
// operands in (a||b)&&(c||d), (a&&b)||(c&&d), their negations and mixed
// shapes, both as plain booleans and as calls that log their evaluation
// (several such expressions in one method), conditions in if, while and
// ?:, nested conditionals of several types, & | ^ on booleans (no short
// circuit), comparisons of every kind inside them.
public class ShortCircuit {
  static StringBuffer log = new StringBuffer();

  static boolean t(String name) {
    log.append(name);
    return true;
  }

  static boolean f(String name) {
    log.append(name);
    return false;
  }

  static boolean v(boolean value, String name) {
    log.append(name);
    return value;
  }

  static String flush() {
    String s = log.toString();
    log.setLength(0);
    return s;
  }

  static int shapes(boolean a, boolean b, boolean c, boolean d) {
    int r = 0;
    if ((a || b) && (c || d)) r |= 1;
    if ((a && b) || (c && d)) r |= 2;
    if (!((a || b) && (c || d))) r |= 4;
    if (!(a && b) || !(c && d)) r |= 8;
    if ((!a || b) && (c || !d)) r |= 16;
    if (a && (b || c) && !d) r |= 32;
    if (a || b && c || d) r |= 64;
    if ((a ^ b) && (c | d) || (a & !d)) r |= 128;
    if (a ? b : c ? d : !d) r |= 256;
    if (a == b && c != d) r |= 512;
    return r;
  }

  static String logged(boolean a, boolean b, boolean c, boolean d) {
    StringBuffer out = new StringBuffer();
    boolean x1 = (v(a, "a") || v(b, "b")) && (v(c, "c") || v(d, "d"));
    out.append(x1).append(':').append(flush()).append(' ');
    boolean x2 = (v(a, "a") && v(b, "b")) || (v(c, "c") && v(d, "d"));
    out.append(x2).append(':').append(flush()).append(' ');
    boolean x3 = !(v(a, "a") || v(b, "b")) || !(v(c, "c") && v(d, "d"));
    out.append(x3).append(':').append(flush()).append(' ');
    boolean x4 = (v(a, "a") || v(b, "b") || v(c, "c")) && !v(d, "d");
    out.append(x4).append(':').append(flush()).append(' ');
    boolean x5 = v(a, "a") ? v(b, "b") && v(c, "c") : v(d, "d") || v(c, "c");
    out.append(x5).append(':').append(flush()).append(' ');
    boolean x6 = (t("t") || t("u")) && (f("f") || f("g"));
    out.append(x6).append(':').append(flush()).append(' ');
    boolean x7 = (f("f") && t("t")) || (t("u") && f("g")) || (v(a, "a") && v(d, "d"));
    out.append(x7).append(':').append(flush());
    return out.toString();
  }

  static String compare(int x, int y, long p, double q) {
    return (x < y && p > 0 ? "A" : "a") + (x >= y || q != q ? "B" : "b") + (!(x == y) && p <= x ? "C" : "c")
           + (q > x && q < y || p == y ? "D" : "d") + (x > 0 ? y > 0 ? "E" : "e" : y > 0 ? "F" : "f");
  }

  public static void main(String[] args) {
    for (int m = 0; m < 16; m++) {
      boolean a = (m & 8) != 0, b = (m & 4) != 0, c = (m & 2) != 0, d = (m & 1) != 0;
      System.out.println(m + " " + shapes(a, b, c, d) + " " + logged(a, b, c, d));
    }
    int[] xs = {-2, 0, 3};
    long[] ps = {-5, 0, 3};
    double[] qs = {0.0 / 0, -1.5, 2.5};
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) System.out.println(i + "" + j + " " + compare(xs[i], xs[j], ps[j], qs[(i + j) % 3]));
    int n = 0;
    int steps = 0;
    while (n < 20 && (n % 7 != 6 || n < 10) && t("w")) {
      n += (n & 1) == 0 ? 3 : 1;
      steps++;
    }
    System.out.println("while " + n + " " + steps + " " + flush().length());
    String s = null;
    boolean safe = s != null && s.length() > 0;
    boolean safe2 = s == null || s.length() > 0;
    int[] arr = {1, 2};
    int idx = 5;
    boolean inRange = idx < arr.length && arr[idx] > 0;
    System.out.println("guards " + safe + " " + safe2 + " " + inRange);
    int k = 4;
    long big = k > 3 ? 1L << 40 : k;
    double mixed = k < 3 ? 1 : 2.5;
    char ch = k == 4 ? 'x' : 'y';
    Object o = k > 0 ? (Object) "str" : new Integer(k);
    int nested = k < 0 ? -1 : k == 0 ? 0 : k < 10 ? k < 5 ? 1 : 2 : 3;
    System.out.println("conditionals " + big + " " + mixed + " " + ch + " " + o + " " + nested + " "
                       + (k > 3 ? "yes" : null) + " " + (k > 5 ? 1 : 'c') + " " + (true ? 'a' : 0) + " "
                       + (k > 3 ? (byte) 1 : 'b'));
    boolean and = f("1") & t("2");
    boolean or = t("3") | f("4");
    boolean xor = t("5") ^ t("6");
    System.out.println("no short circuit " + and + or + xor + " " + flush());
    boolean acc = true;
    for (int i = 0; i < 5; i++) {
      acc &= i < 4;
      acc |= i == 2;
      acc ^= i % 2 == 1;
    }
    System.out.println("compound booleans " + acc);
  }
}
