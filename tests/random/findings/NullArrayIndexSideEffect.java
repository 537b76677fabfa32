// Found by tools/randjava (seed 9 at full size, option set default.): an
// element of a null array whose index has a side effect: java evaluates
// the index (and its side effect) before it throws NullPointerException,
// natcomp throws first and skips the index.
public class NullArrayIndexSideEffect {
  static int[] a;
  static int[][] rows = new int[2][];
  static int n;

  static int side() {
    n++;
    return 0;
  }

  public static void main(String[] args) {
    try {
      int v = a[side()];
      System.out.println("read " + v);
    } catch (NullPointerException e) {
      System.out.println("npe");
    }
    try {
      rows[0][side()] = 5;
    } catch (NullPointerException e) {
      System.out.println("npe");
    }
    try {
      a[side()] += 3;
    } catch (NullPointerException e) {
      System.out.println("npe");
    }
    System.out.println("n=" + n);
  }
}
