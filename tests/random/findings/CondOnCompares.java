// Found by tools/randjava (seed 8): a conditional whose condition is a
// conditional choosing between two comparisons.
// natcomp, every option set: internal failure, ASSERT(FALSE,100) at line 177 of DataFlow_joins.cpp.
public class CondOnCompares {
  static int g(boolean a, int y, int z) { return ((a ? (y >= 0) : (z >= 0)) ? 3 : 1); }

  public static void main(String[] args) {
    System.out.println(g(true, 1, -2) + " " + g(false, 1, -2));
  }
}
