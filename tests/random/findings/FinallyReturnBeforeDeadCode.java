// Found by tools/randjava: seed 7025, features all, option set NOOPTIMIZE+.
// A finally whose code begins with a return (ecj folded the constant
// condition around it) keeps the rest of its code behind that return, a
// switch jumping to the subroutine's ret among it: that code was taken
// for code after the try statement, its jumps to the ret found no label,
// and natcomp refused the method under every option set.
public class FinallyReturnBeforeDeadCode {
  static int trace;

  static void step(int k) {
    trace = trace * 10 + k;
    if (k == 2) throw new IllegalStateException();
  }

  static int run(int k) {
    try {
      step(k);
      return k;
    } finally {
      try {
        if ((((~37) & 7) == 2)) return 10 + k;
      } catch (NullPointerException x) {
        trace = -1;
      }
      switch ((byte) 0) {
        case -1:
          trace = -2;
      }
    }
  }

  public static void main(String[] args) {
    for (int k = 0; k < 4; k++) {
      trace = 0;
      int r = run(k);
      System.out.println(k + ": " + r + " " + trace);
    }
  }
}
