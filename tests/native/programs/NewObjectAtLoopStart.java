// Loop bodies that begin with a new object whose constructor argument is a
// conditional nested in another condition: the values below the
// conditional are saved at its join, and the jump back to the body lands
// on the first of them.
public class NewObjectAtLoopStart {
  static short s4;
  static int s5;
  static long acc;
  static void sink(C1 c) { acc = acc * 5 + c.v; }
  static void a() { int i = 0; do { sink(new C1(5L, (s5 != 0) ? (s4 == 0) : false)); i++; s5 ^= i; } while (i < 3); }
  static void b() { for (int i = 0; i < 3; i++) sink(new C1((long) i, (s5 > i) ? (s4 != i) : (s4 > 0))); }
  static void c() { int i = 0; while (true) { sink(new C1(7L, (s5 != 0) ? ((s4 == 0) ? (s5 > 1) : false) : s4 < 0)); if (++i >= 3) break; } }
  public static void main(String[] args) {
    for (int i = -1; i <= 1; i++) for (int j = 0; j <= 2; j++) {
      s4 = (short) i; s5 = j; acc = 0; a(); long ra = acc; acc = 0; b(); long rb = acc; acc = 0; c();
      System.out.println(i + " " + j + " " + ra + " " + rb + " " + acc);
    }
  }
  static class C1 { long v; C1(long p, boolean q) { v = p * 2 + (q ? 1 : 0); } }
}
