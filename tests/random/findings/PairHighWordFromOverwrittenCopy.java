// Found by tools/randjava: seed 9940, option set NOREGVARS+.
// A long made of two words, the high one a variable in memory whose value
// was computed in EAX and stored, the low one computed in another register:
// the returned pair's low word was moved into EAX first, and the high word
// was then taken from EAX, still recorded as holding the variable.
// java (status 0):    seg2 0 7243877891
// natcomp (status 0): seg2 0 -5781269506407739901
public class PairHighWordFromOverwrittenCopy {
  static long ck;

  static C0 s1 = new C0();

  static long s5 = 0L;

  static int m0() {
    return 0;
  }

  static void seg2() throws Exception {
    s5 = s1.im0();
  }

  static long state() {
    long h = 0;
    h = h * 31 + s5;
    return h;
  }

  public static void main(String[] args) {
    try {
      seg2();
    } catch (Throwable t) {
    }
    System.out.println("seg2 " + ck + " " + state());
  }

  static class C0 {
    public long im0() {
      return (7243877891L & ((long) (PairHighWordFromOverwrittenCopy.m0() - ((byte) 1))));
    }
  }
}
