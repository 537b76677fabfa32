// Found by tools/randjava: try/finally inside a synchronized block, and a
// synchronized block inside try/catch/finally with an empty try/finally in
// its finally.
// natcomp, every option set: internal failure, ASSERT(FALSE,100) at line 370 of ControlFlow_handlers.cpp.
public class SyncTryFinally {
  static long[] s4 = new long[1];
  static Object s3 = new Object();
  static int n;

  static void seg2() throws Exception {
    synchronized (s4) {
      try {
        for (int i12 = 0; i12 != 2; i12++) {
          n++;
        }
      } finally {
        new C1().im0();
      }
      StringBuffer v27 = new StringBuffer();
    }
  }

  public static void main(String[] args) throws Exception {
    seg2();
    new C1().im1();
    System.out.println(n);
  }
}

class C0 {}

class C1 extends C0 {
  public C0 im0() { SyncTryFinally.n += 10; return null; }

  public Object im1() {
    try {
      synchronized (SyncTryFinally.s3) { SyncTryFinally.n += 100; }
    } catch (IndexOutOfBoundsException x4) {
    } catch (ClassCastException x2) {
    } finally {
      try {} finally {}
    }
    return null;
  }
}
