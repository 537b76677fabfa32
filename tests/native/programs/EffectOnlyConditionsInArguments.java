// Conditions evaluated only for their effects inside an expression
// (`(a && b) || true`, `(a || b) || true`), with values of every width
// below them, as arguments of a call that is an arm of a conditional.
public class EffectOnlyConditionsInArguments {
  static int calls;
  static boolean flag;

  static boolean t(int k) { calls = calls * 7 + k; return true; }
  static boolean f(int k) { calls = calls * 7 + k; return false; }

  static int m(int a, int b, long c, boolean d) { return a + b * 3 + (int) c * 5 + (d ? 11 : 13); }
  static long w(double x, long y, boolean z) { return (long) x + y + (z ? 100 : 200); }

  static double pick(boolean s) {
    return s ? 0.5d : (double) m(1, 2, 3L, (f(1) && t(2)) || true);
  }

  static long nested(boolean s, boolean u) {
    return s ? w(1.5d, 7L, (t(3) && (u ? t(4) : f(5))) || true)
             : w(u ? 2.5d : 3.5d, (long) m(4, 5, 6L, (t(6) || f(7)) || true), (f(8) || t(9)) || true);
  }

  static String text(boolean s) {
    return (s ? "a" : "b") + m(s ? 1 : 2, 3, 4L, (t(10) && t(11)) || true) + (flag ? "c" : "d");
  }

  public static void main(String[] args) {
    boolean[] bs = { false, true };
    for (int i = 0; i < 2; i++) {
      for (int j = 0; j < 2; j++) {
        calls = 0;
        flag = bs[j];
        double p = pick(bs[i]);
        long n = nested(bs[i], bs[j]);
        String s = text(bs[i]);
        System.out.println(i + " " + j + ": " + (long) (p * 2) + " " + n + " " + s + " " + calls);
      }
    }
  }
}
