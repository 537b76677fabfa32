// Found by tools/randjava (seed 900014 at full size, option set SPACE+.):
// a float remainder assigned to an array element in nested loops whose
// inner one may throw; the remainder's loop reads the x87 status word
// through AX, and EAX was restored as if it had not been saved (natc's
// internal failure in r386_frame.cpp).
public class FloatRemInNestedLoop {
  static float[] s0 = {7.5f, -2.25f, 100.0f};
  static int s4 = 0;

  static void seg1() throws Exception {
    for (int i = 0; i <= 4; i++) {
      for (int j = 3; j < 20; j++) {
        if (((s4++) & 7) == 6) throw new Exception();
        s0[(i & 0x7fffffff) % s0.length] %= 0.75f + j;
      }
    }
  }

  public static void main(String[] args) {
    for (int k = 0; k < 3; k++) {
      try {
        seg1();
      } catch (Exception e) {
        System.out.println("thrown at " + s4);
      }
    }
    for (int i = 0; i < s0.length; i++) System.out.println((int) (s0[i] * 64));
  }
}
