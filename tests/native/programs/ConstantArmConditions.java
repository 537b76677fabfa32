// Conditionals whose condition is itself a conditional of constant arms:
// the compiler lays the condition out as a jump over a goto, and the arm
// at the jump's target comes first.
public class ConstantArmConditions {
  static int si;
  static long sl;
  static double sd;
  static String ss;
  char f;
  ConstantArmConditions(int p) { this.f = (((p >= 0) ? false : true) ? ((char) 0) : ((char) 1)); }
  static int a(int p) { return ((p >= 0) ? false : true) ? 5 : 7; }
  static int b(int p) { return ((p >= 0) ? true : false) ? 5 : 7; }
  static long c(int p) { return ((p > 3) ? false : true) ? -1L << 40 : 9L; }
  static double d(int p) { return ((p == 0) ? false : true) ? 0.5 : -2.25; }
  static String e(int p) { return ((p != 0) ? false : true) ? "zero" : "other"; }
  static int f(int p, int q) { return ((p >= 0) ? false : true) ? (((q > 0) ? false : true) ? 1 : 2) : (((q > 1) ? false : true) ? 3 : 4); }
  static int g(int p, int q) { return add(q, ((p >= 0) ? false : true) ? q * 2 : q - 3); }
  static int h(int p) { return (((p >= 0) ? false : true) ? p : -p) + (((p < 2) ? false : true) ? 100 : 200); }
  static int i(int p, int q) { return ((p >= 0) ? false : q > 0) ? 5 : 7; }
  static int j(int p, int q) { return (((p >= 0) ? false : true) && q > 0) ? 5 : 7; }
  static int k(int p, int q) { return (((p >= 0) ? false : true) || q > 0) ? 5 : 7; }
  static boolean m(int p) { return ((p >= 0) ? false : true) ? p > -3 : p < 3; }
  static int add(int x, int y) { return x * 10 + y; }
  public static void main(String[] args) {
    for (int p = -4; p <= 4; p += 2) {
      for (int q = -1; q <= 2; q++) {
        si = ((p >= 0) ? false : true) ? q : -q;
        sl = ((q >= 0) ? false : true) ? (long) p << 33 : (long) q;
        sd = ((p > q) ? false : true) ? p * 0.5 : q * 0.25;
        ss = ((p > q) ? false : true) ? "le" : "gt";
        System.out.println(p + " " + q + ": " + (int) new ConstantArmConditions(p).f + " " + a(p) + " " + b(p) + " " + c(p) + " " + d(p) + " " + e(p)
            + " " + f(p, q) + " " + g(p, q) + " " + h(p) + " " + i(p, q) + " " + j(p, q) + " " + k(p, q) + " " + m(p)
            + " " + si + " " + sl + " " + sd + " " + ss);
      }
    }
  }
}
