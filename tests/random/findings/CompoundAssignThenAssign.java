// Found by tools/randjava (seed 124, --small, every option set): the value
// of a compound assignment to a static, (s1 >>= 0), used after a later
// assignment to the same static in the expression, (s1 = 1L), reads the
// static again instead of the value the compound assignment stored.
// natcomp: "seg2 2 2" (java: "seg2 1 1"); the same with *= and <<=.
public class CompoundAssignThenAssign {
  static long s1 = 0L;
  static int i1;

  public static void main(String[] args) {
    long r = (s1 >>= 0) + (s1 = 1L);
    int k = (i1 += 0) + (i1 = 1);
    System.out.println("seg2 " + r + " " + k);
  }
}
