// Found by tools/randjava (seed 10019), option set multithread-.
// A narrowing cast of a register variable (the boolean of a conditional,
// passed to append(boolean)) takes the variable's register in passing.
// The use of the variable that the cast made was never given back: the
// register stayed busy to the end of the block, was saved around every
// call, and a call whose result the allocator put in that register (the
// variable was dead by then) would have had its result overwritten by the
// restore.  natc stops on its internal check there.
public class CastCopyHoldsRegister {
  static void mix(long v) {
  }

  static byte s0 = ((byte) 0);

  static long[] s3 = null;

  static char s5 = ((char) 0);

  static void seg2() throws Exception {
    switch (((int) s0)) {
      case (-88250335):
        try {
          System.arraycopy(s3, 0, s3, 0, 0);
        } catch (RuntimeException x45) {
        }
      case (-243996378):
        synchronized (C0.t0) {
          StringBuffer v56 = new StringBuffer().append(((s0 != ((byte) 0)) ? (s5 != ((char) 0)) : false));
          mix(K0.get((C0.t0 = (C0.t0 + "")).indexOf(((char) 0))));
        }
    }
  }

  public static void main(String[] args) {
  }
}

class C0 {
  static String t0 = "";
}

class K0 {
  static int v = 0;

  static int get(int a) {
    return v ^ a;
  }
}
