// Found by tools/randjava: seed 1053615884 (--small), features all, option set default.
// Reduced from 386 lines in 441 tests (559s); the difference: output.
// java (status 0):    seg0 1237 0
// natcomp (status 0): seg0 0 0
// The finally of the try inside the synchronized block is a jsr
// subroutine; its if jumps to the subroutine's ret when ++s1 is not 0.
// natcomp took that ret for the block's release and sent the jump out of
// the synchronized block, so new C0().vm1() never ran.
public class JumpToFinallyEndInSync {
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static void mixz(boolean b) {
    mix(b ? 1231 : 1237);
  }

  static void mixs(String s) {
  }

  static int s1 = 0;

  static void seg0() throws Exception {
    new C0().im0();
  }

  static long state() {
    long h = 0;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg0();
    } catch (Throwable t) {
    }
    System.out.println("seg0 " + ck + " " + state());
  }
}

class C0 {
  void vm1() {
    JumpToFinallyEndInSync.mixz(false);
  }

  public void im0() {
    synchronized (this) {
      try {
        JumpToFinallyEndInSync.mixs("");
      } catch (Throwable x0) {
      } finally {
        if (((++JumpToFinallyEndInSync.s1) == 0)) {
          JumpToFinallyEndInSync.mix(0L);
        }
      }
      new C0().vm1();
    }
  }
}
