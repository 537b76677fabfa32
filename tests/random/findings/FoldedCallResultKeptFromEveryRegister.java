// Found by tools/randjava (seed 5 at full size), option set NOOPTIMIZE+.
// A boolean call result folded into its store, in a method whose node
// holds many folded values of other statements: their registers were kept
// from it (EAX and EDX kept for long variables besides), none of them
// could be sent to memory, and the compilation ended with fault #951.
public class FoldedCallResultKeptFromEveryRegister {
  static void mix(long v) {
  }

  static int code(Throwable t) {
    return 9;
  }

  static long[][] s0 = null;

  static long s1 = 0L;

  public static void main(String[] args) {
  }

  static class C1 {
    static boolean t1 = false;

    short vm0() {
      try {
        int v5 = FoldedCallResultKeptFromEveryRegister.s0.length;
      } catch (NullPointerException x3) {
        try {
          FoldedCallResultKeptFromEveryRegister.mix(((short) 0));
        } catch (NegativeArraySizeException x4) {
          FoldedCallResultKeptFromEveryRegister.mix(FoldedCallResultKeptFromEveryRegister.code(x4));
        }
      } catch (XE x5) {
        try {
          System.arraycopy(FoldedCallResultKeptFromEveryRegister.s0, 0, FoldedCallResultKeptFromEveryRegister.s0, 0, 0);
        } catch (RuntimeException x6) {
          FoldedCallResultKeptFromEveryRegister.mix(FoldedCallResultKeptFromEveryRegister.code(x6));
        }
      }
      t1 = "".startsWith((FoldedCallResultKeptFromEveryRegister.s1 + ""));
      return ((short) 0);
    }
}

  static class XE extends RuntimeException {}
}
