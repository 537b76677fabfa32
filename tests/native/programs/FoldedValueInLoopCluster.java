// A loop whose variable is kept in one register: its value at the top of
// the loop, the value stored back to it (folded into the store) and its
// value reloaded after a call share that register.  The stored value is
// computed where the register is taken (a division), so it gives the
// register up for one of its own; the others must keep theirs: the value
// reloaded after the call went to another register and the copy back to
// the loop's register was left out, so the loop read the call's leftovers.
// The class initialisation checks of other classes' fields put calls
// between the loop's top and the division.
public class FoldedValueInLoopCluster {
  static short s3 = 0;
  static char s7 = 0;
  static int n7 = 0;
  static long ck;

  static void mix(long v) {
    ck = ck * 31 + v;
  }

  public static void main(String[] args) {
    Other.charDivide();
    System.out.println("charDivide " + (int) s7 + " " + ck);
    Other.charDivideMasked();
    System.out.println("charDivideMasked " + (int) s7 + " " + ck);
    Other.intDivide();
    System.out.println("intDivide " + n7 + " " + ck);
    Other.intRemainder();
    System.out.println("intRemainder " + n7 + " " + ck);
    new Other() {}.instanceDivide();
    System.out.println("instanceDivide " + (int) s7 + " " + ck);
  }
}

class Flags {
  static boolean t0 = false;
}

class Other {
  static byte t2 = 0;
  static byte t3 = 3;

  static void charDivide() {
    FoldedValueInLoopCluster.s7 = 0;
    for (int i = 0; i < 2; i++) {
      FoldedValueInLoopCluster.s7 /= ((Flags.t0 ? 0 : t2) | 1);
      FoldedValueInLoopCluster.mix(0);
    }
  }

  static void charDivideMasked() {
    FoldedValueInLoopCluster.s7 = 60000;
    for (int i = 0; i < 25; i += 5) {
      FoldedValueInLoopCluster.s7 /= ((((int) FoldedValueInLoopCluster.s3) & (Flags.t0 ? ((byte) 0) : t3)) | 1);
      FoldedValueInLoopCluster.mix(i);
    }
  }

  static void intDivide() {
    FoldedValueInLoopCluster.n7 = 1000000007;
    for (int i = 0; i < 7; i++) {
      FoldedValueInLoopCluster.n7 /= ((Flags.t0 ? 1 : t3) | 2);
      FoldedValueInLoopCluster.mix(FoldedValueInLoopCluster.n7);
    }
  }

  static void intRemainder() {
    FoldedValueInLoopCluster.n7 = -99999;
    for (int i = 0; i < 3; i++) {
      FoldedValueInLoopCluster.n7 %= ((Flags.t0 ? 7 : t3) | 8) + i;
      FoldedValueInLoopCluster.mix(1);
    }
  }

  void instanceDivide() {
    FoldedValueInLoopCluster.s7 = 7;
    for (int i = 0; i < 25; i += 5) {
      int j = 0;
      j++;
      FoldedValueInLoopCluster.s7 /= ((((int) FoldedValueInLoopCluster.s3) & (Flags.t0 ? ((byte) 0) : t2)) | 1);
      FoldedValueInLoopCluster.mix(j);
    }
  }
}
