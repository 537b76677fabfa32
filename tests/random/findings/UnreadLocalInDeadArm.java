// Found by tools/randjava (seed 994053, small, option set NOOPTIMIZE+.):
// the switch on a constant matches no case, so the loop in the first case
// never runs; without the optimiser the exit dispatch of the finally keeps
// an arm that returns a local no path assigns, and the instruction
// selection found no form for the absent value (natc's internal failure).
public class UnreadLocalInDeadArm {
  static long seen;

  static void mix(long v) {
    seen = seen * 31 + v;
  }

  public static void main(String[] args) {
    System.out.println(new C0().vm0() + " " + seen);
  }

  static class C0 {
    int vm0() {
      try {
        switch (((short) 0)) {
          case (-17330):
            int i2 = 0;
            do {
            } while (++i2 < 17);
            break;
          case 22120:
            UnreadLocalInDeadArm.mix(((short) 0));
        }
      } catch (Exception x6) {
      } finally {
      }
      return 0;
    }
  }
}
