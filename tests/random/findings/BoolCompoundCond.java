// Found by tools/randjava (seed 3 and a third of all programs): a boolean
// compound assignment used as an if condition.
// natcomp, every option set: internal failure, ASSERT(FALSE,15) at line 135 of opE_cond.cpp.
public class BoolCompoundCond {
  static int s0 = 0;
  static boolean s2 = false;

  static void m1(int p25) {
    if (p25 <= 0 || p25 > 6) return;
    if ((s2 &= false)) {
    } else {
      s0 = 7;
    }
  }

  public static void main(String[] args) {
    m1(3);
    System.out.println(s0 + " " + s2);
  }
}
