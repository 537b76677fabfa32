// Found by tools/randjava: seed 1053615882 (--small), features all, option set NOOPTIMIZE+.
// Reduced from 335 lines in 346 tests (436s); the difference: crash.
// java (status 0):    
// natcomp (status 70): 
// natcomp stderr: natrt: segmentation fault at 0x8048a1a reading 0xc0800438
// --s2 (a long) compared as a double is stored for FILD to the home of
// the copy of JR_lsub's result, a variable that got no register: its home
// had no place in the frame (the store went to 0x8000002C(%esp)).
public class LongDecAsDoubleHome {
  static long s2 = 0L;

  static void seg2() throws Exception {
    C0.m2();
  }

  public static void main(String[] args) {
    try {
      seg2();
    } catch (Throwable t) {
    }
  }
}

class C0 {
  static short m2() {
    L0: for (long i0 = 16L; i0 > 0; i0--) {
      if ((0.0d <= (--LongDecAsDoubleHome.s2))) break;
    }
    return ((short) 0);
  }
}
