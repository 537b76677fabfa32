// Found by tools/randjava (seed 13): in a finally, a catch holds a
// try/finally whose code may jump past its own finally call to the end
// of the outer finally (ecj: the jump goes to a jsr followed by the outer
// subroutine's ret).
// natcomp: internal failure, ASSERT(FALSE,100) at line 87 of
// DataFlow_lowerstmts.cpp (a jump to the unlabelled ret).
public class CatchInFinallyLeavesTry {
  static int n;
  static boolean cast;
  static String log = "";

  static void f(int k) {
    n++;
    log += k;
    if (k == 3 && cast) throw new ClassCastException();
  }

  static int run(boolean b) {
    try {
      f(1);
    } finally {
      try {
        f(3);
      } catch (ClassCastException x) {
        try {
          if (b) throw new IllegalStateException();
        } finally {
          f(4);
        }
      }
    }
    return n;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 4; i++) {
      cast = i >= 1;
      try {
        System.out.println(run(i >= 2) + " " + log);
      } catch (IllegalStateException e) {
        System.out.println("ise " + n + " " + log);
      }
    }
  }
}
