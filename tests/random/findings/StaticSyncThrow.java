// Found by tools/randjava (seed 4): an exception leaving a static
// synchronized method, thrown there or by a null receiver.
// natcomp: the run time catches a segmentation fault where java catches the exception.
public class StaticSyncThrow {
  static StringBuffer k0 = null;

  static synchronized void thrower() { throw new RuntimeException(); }

  static synchronized String npe() { return k0.toString(); }

  public static void main(String[] args) {
    try { thrower(); System.out.println("no"); } catch (RuntimeException t) { System.out.println("caught"); }
    try { npe(); System.out.println("no"); } catch (NullPointerException t) { System.out.println("npe"); }
  }
}
