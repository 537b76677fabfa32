// Found by tools/randjava: seed 9695, features all, option set NOOPTIMIZE+.
// Reduced from 584 lines in 314 tests (68s); the difference: natc-internal.
// A conditional whose arm builds an object from an incremented parameter,
// `c ? new C0(++p, 0.0) : null`: the increment left a placeholder of the
// new object in the arm, which the conditional did not take away with the
// arm's jumps.
public class IncrementInNewObjectArm {
  public static void main(String[] args) {
    for (int i = -1; i <= 1; i++) System.out.println(C0.m0(i) + " " + C0.last);
  }
}

class C0 {
  short f0;
  static int last;

  C0(int p14, double p15) {
    last = p14 + (int) p15;
  }

  static byte m0(int p16) {
    C0 v0 = ("".equals("") ? new C0((++p16), 0.0d) : null);
    C0 v7 = new C0(0, ((((byte) 0) == v0.f0) ? 0.0d : 0.0d));
    return ((byte) p16);
  }
}
