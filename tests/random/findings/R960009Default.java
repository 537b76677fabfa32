// Found by tools/randjava: seed 960009 (--small), features all, option set default.
// Reduced from 608 lines in 319 tests (606s); the difference: output.
// java (status 0):    seg1 0 90398
// natcomp (status 0): seg1 0 91359
public class R960009Default {
  static long ck;

  static boolean[] s0 = new boolean[] {false, false, false};

  static float s3 = 0.0f;

  static char m1() {
    return ((char) 0);
  }

  static void seg0() throws Exception {
  }

  static void seg1() throws Exception {
    s0[(0 & 0x7fffffff) % s0.length] = (!(s0[(0 & 0x7fffffff) % s0.length] |= false));
  }

  static void seg2() throws Exception {
  }

  static long state() {
    long h = 0;
    h = h * 31 + hbooleanA(s0);
    return h;
  }

  public static void main(String[] args) {
    try {
      seg1();
    } catch (Throwable t) {
    }
    System.out.println("seg1 " + ck + " " + state());
  }

  static long hbooleanA(boolean[] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + (a[i] ? 1 : 2);
    return h;
  }

  static long hshortA(short[] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + a[i];
    return h;
  }
}
