// Conditionals whose condition has conditional arms of their own, evaluated
// with long and double values (and objects under construction) below them
// on the operand stack.
public class WideBelowNestedConditions {
  static short s4;
  static int s5;
  static long acc;
  static boolean m3(C1 p) { return p.b; }
  static void mixz(boolean b) { acc = acc * 3 + (b ? 1 : 2); }
  static long mixl(long x, boolean b, double d) { return x * 7 + (b ? 1 : 0) + (long) d; }
  static void a() { mixz(((s4 >= 0) ? false : m3(new C1(0L, ((s5 != 0) ? (s4 == 0) : false))))); }
  static void b() { mixz(((s4 < 0) ? m3(new C1(5L, ((s5 != 0) ? (s4 == -1) : true))) : s5 > 1)); }
  static long c() { return mixl(acc, (s5 != 0) ? (s4 == 0) : false, 2.5); }
  static long d() { return mixl(-acc, (s4 >= 0) ? false : ((s5 != 0) ? (s4 < -1) : true), (s5 > 0) ? 1.5 : -3.0); }
  static void e() { mixz(((s4 >= 0) ? false : m3(new C1(1.0, ((s5 != 0) ? (s4 == 0) : false))))); }
  static long f() { long x = 3; return x + ((s4 >= 0) ? 4L : mixl(x, (s5 != 0) ? (s4 != 0) : false, 0.0)); }
  public static void main(String[] args) {
    for (int i = -2; i <= 1; i++) {
      for (int j = -1; j <= 2; j++) {
        s4 = (short) i;
        s5 = j;
        acc = 0; a(); long ra = acc; acc = 0; b(); long rb = acc; acc = 0; e(); long re = acc;
        System.out.println(i + " " + j + " " + ra + " " + rb + " " + re + " " + c() + " " + d() + " " + f());
      }
    }
  }
  static class C1 {
    boolean b;
    C1(long p, boolean q) { b = q ^ (p > 2); }
    C1(double p, boolean q) { b = !q; }
  }
}
