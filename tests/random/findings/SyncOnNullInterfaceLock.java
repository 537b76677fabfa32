// Found by tools/randjava: seed 9684, features all, option set multithread-.
// Reduced from 955 lines in 389 tests (262s); the difference: output.
// java (status 0):    seg5 0 2053
// natcomp (status 0): seg5 0 0
// Without locks (single-threaded programs), a synchronized statement on a
// null reference of an interface type did not throw: only class-typed
// locks were checked.
public class SyncOnNullInterfaceLock {
  static long ck;

  static long hd(double d) {
    long s = 1;
    int e = 0;
    return s * ((long) d * 2053 + e);
  }

  static float s1 = 1.0f;

  static float m0(I0 p7) {
    synchronized (p7) {
    }
    return 0;
  }

  static void seg5() throws Exception {
    s1 %= m0(null);
  }

  static long state() {
    long h = 0;
    h = h * 31 + hd(s1);
    return h;
  }

  public static void main(String[] args) {
    try {
      seg5();
    } catch (Throwable t) {
    }
    System.out.println("seg5 " + ck + " " + state());
  }

  static interface I0 {}
}
