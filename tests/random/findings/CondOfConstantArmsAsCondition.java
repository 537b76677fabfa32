// Found by tools/randjava: seed 9585, features all, option set NOOPTIMIZE+.
// Reduced from 796 lines in 449 tests (605s); the difference: output.
// java (status 0):    seg4 0 1847073
// natcomp (status 0): seg4 0 1847042
// A conditional whose condition is a conditional of constant arms, as
// ((p >= 0) ? false : true) ? a : b: compiled as a jump over a goto, so
// the arm at the jump's target is laid out first; the two values were
// taken the wrong way round.
public class CondOfConstantArmsAsCondition {
  static long ck;

  static C1 s5 = new C2();

  static int s6 = 0;

  static int s7;

  static long state() {
    long h = 0;
    h = h * 31 + (s5 == null ? 0 : s5.hash());
    h = h * 31 + s7;
    return h;
  }

  public static void main(String[] args) {
    System.out.println("seg4 " + ck + " " + state());
  }

  static class C0 {
    C2[] f0;

    char f1 = ((char) 0);

    {
    }

    C0() {
    }

    long hash() {
      long h = 2;
      h = h * 31 + f1;
      return h;
    }
}

  static class C1 extends C0 {
    short f2;

    long f3 = 0L;

    char f4;

    C1(int p6) {
      super();
      this.f3 = 0L;
      this.f4 = (((p6 >= 0) ? false : true) ? ((char) 0) : ((char) 1));
    }

    char vm1() {
      return ((char) 0);
    }

    long hash() {
      long h = super.hash();
      h = h * 31 + f3;
      h = h * 31 + f4;
      return h;
    }
}

  static class C2 extends C1 {
    static boolean t0 = false;

    static long t1 = 0L;

    double f5;

    float f6;

    int f7 = 0;

    char f8 = ((char) 0);

    C2() {
      super(0);
    }
}
}
