// A test whose jumps all land on the next instruction ((x || (null) ==
// null) compiles to one) stands between the conditions of an expression:
// the condition before it cannot take in the ones after it, and its jump
// past them landed inside their combined condition (which ran part of it
// twice: a call was made twice, the result was wrong).  And such a test
// whose values wait on the operand stack (a new object's) in a method with
// a handler: the statement began after the handler's range began.
public class JumpsPastTestsWithoutArms {
  static int s0, s7, s8;
  static StringBuffer log = new StringBuffer();

  static class C1 {
    long a;
    boolean b;
    C1(long a, boolean b) { this.a = a; this.b = b; }
  }

  static final C1 g = new C1(5L, false);

  static boolean a(int i) { log.append('a'); return (i & 1) != 0; }
  static boolean b(int i) { log.append('b'); return (i & 2) != 0; }
  static boolean c(int i) { log.append('c'); return (i & 4) != 0; }
  static boolean fb(int i) { return i % 3 == 1; }
  static long mx(long x, long y) { return x > y ? x : y * 2; }
  static long m(long x, boolean y) { return y ? x + 1 : x - 5; }

  static boolean calls(int i) { return (a(i) || (b(i) || (null) == null) && c(i)) && i < 6; }
  static boolean fields(int i) {
    return ((fb(i) || ((s7 < 46 || (null) == null) && (s8 >= 21 ? (i & 1) == 0 : false))) && s7 <= 110);
  }
  static int value(int i) { return ((fb(i) || ((s7 < 46 || (null) == null) && (i & 1) == 0)) && s7 <= 110) ? 3 : 4; }
  static C1 inTry(int i) {
    try {
      return new C1((((fb(i) || s7 <= 119) && false) ? m((s0 <= 93 ? 77L : (long) s7), s7 < 35)
          : mx((fb(i) ? 37L : (long) i), m(72L, (i & 1) == 0))), (s7 > 120 || (null) == null));
    } catch (RuntimeException e) {
      return g;
    }
  }

  public static void main(String[] args) {
    for (int i = 0; i < 8; i++) {
      s0 = i % 3 == 0 ? 3 : i * 7;
      s7 = i * 13;
      s8 = i < 4 ? 126 : i * 30;
      log.setLength(0);
      C1 t = inTry(i);
      System.out.println(i + " " + calls(i) + " " + fields(i) + " " + value(i) + " " + t.a + ":" + t.b + " " + log);
    }
  }
}
