// Found by tools/randjava (seed 900012 at full size, option set
// NOOPTIMIZE+.): a store into a row of a two-dimensional array that is
// null, of a new object whose constructor's argument is a call; java
// throws NullPointerException, natcomp's program ends in a segmentation
// fault without the optimiser (the long compared as a double went to FILD
// through a home that had no place in the frame).
public class StoreIntoNullRowAfterCall {
  static long s6 = 0L;

  static boolean m4() {
    if (((0.0d == (s6 &= ((char) 0))) ? false : false)) {
    }
    return false;
  }

  static void seg0() throws Exception {
    C2.t3[(0 & 0x7fffffff) % C2.t3.length][0] = new C1(m4());
  }

  public static void main(String[] args) {
    try {
      seg0();
      System.out.println("stored");
    } catch (NullPointerException t) {
      System.out.println("NullPointerException");
    } catch (Throwable t) {
      System.out.println("other");
    }
  }
}

abstract class C0 {}

class C1 extends C0 {
  C1(boolean p10) {
  }
}

class C2 {
  static C0[][] t3 = new C0[1][];
}
