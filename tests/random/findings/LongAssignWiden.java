// Found by tools/randjava: the value of a long assignment converted to
// double or float (lconst, dup2, putstatic, l2d / l2f).
// natcomp, NOOPTIMIZE+: natc ends on Fault #951 (status 9).
public class LongAssignWiden {
  static long t;
  static double d;

  static void f() { d = (t = 0L); }

  static float g() { return (t = 5L); }

  public static void main(String[] args) {
    f();
    System.out.println((int) d + " " + (int) g() + " " + t);
  }
}
