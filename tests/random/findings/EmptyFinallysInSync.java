// Found by tools/randjava (seed 30): in a synchronized block, a
// try/catch/finally inside a try/finally, both finally blocks empty (a
// subroutine that only returns).  The jump that ends the inner protected
// code led through both finally calls to the block's release, which no
// label marks.
// natcomp: internal failure, ASSERT(FALSE,100) at line 87 of
// DataFlow_lowerstmts.cpp.
public class EmptyFinallysInSync {
  static int n;
  static String log = "";

  static void mix(int k) {
    n++;
    log += k;
    if (k == 3) throw new ClassCastException();
    if (k == 4) throw new IllegalStateException();
  }

  static byte run(StringBuffer lock, int k) {
    synchronized (lock) {
      try {
        try {
          mix(k);
        } catch (ClassCastException x) {
          log += "c";
        } finally {
          char v = (char) k;
        }
      } finally {
        L3: {
        }
      }
    }
    return (byte) n;
  }

  public static void main(String[] args) {
    StringBuffer lock = new StringBuffer();
    for (int k = 1; k <= 4; k++) {
      try {
        System.out.println(run(lock, k) + " " + log);
      } catch (IllegalStateException e) {
        System.out.println("ise " + n + " " + log);
      }
      synchronized (lock) {
        log += ".";
      }
    }
  }
}
