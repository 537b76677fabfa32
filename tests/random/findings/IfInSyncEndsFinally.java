// Found by tools/randjava: seed 9708, features all, option set NOOPTIMIZE+.
// Reduced from 850 lines in 392 tests (79s); the difference: natc-internal DataFlow_lowerstmts.cpp:87.
// natcomp: natc: 1 of 3 classes failed
// The synchronized block ends the finally, and the if inside it jumps to
// the block's release, which leads to the finally's ret: the jump leaves
// the block at the finally's end.
public class IfInSyncEndsFinally {
  static void mix(long v) {
  }

  static int s2 = 0;

  public static void main(String[] args) {
  }
}

class C2 {
  public void im2() throws Exception {
    try {
      IfInSyncEndsFinally.mix(0);
    } finally {
      synchronized (this) {
        if (((IfInSyncEndsFinally.s2 & 7) == 5)) throw new XC(((char) 0));
      }
    }
  }
}

class XC extends Exception {
  XC(int c) {
  }
}
