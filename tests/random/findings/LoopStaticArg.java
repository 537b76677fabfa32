// Found by tools/randjava (seed 6): a loop that passes a static field to a
// call whose int result is widened to long for another call.
// natcomp, NOOPTIMIZE+: the static field reads null after the loop (java: "3 120").
public class LoopStaticArg {
  static String s0 = "x";
  static int n;

  static void mix(long v) { n++; }

  int im0(String p) { return 0; }

  void im1() {
    int i1 = 0;
    while (true) {
      if (i1++ >= 3) break;
      mix(this.im0(s0));
    }
  }

  public static void main(String[] args) {
    new LoopStaticArg().im1();
    System.out.println(n + " " + (s0 == null ? -1 : s0.hashCode()));
  }
}
