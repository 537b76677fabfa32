// A jump to a return whose value is used twice (stored in a static and
// returned): the compiler wrote the return in the jump's place too, and the
// first of the two copies assigned the temporary holding the value while
// the other only read it; the paths reaching the other never assigned it.
public class JumpToReturnOfDuplicate {
  static double[][] grid;
  static int[] last;
  static int log;

  static void step() throws Exception {
    if (log > 1000) throw new Exception();
  }

  static Object viaCatch(int k) {
    try {
      step();
      try {
        grid[0][0] += 1.0;
        log += 1;
      } catch (NullPointerException e) {
        log += 10;
      }
    } catch (Exception e) {
      log += 100;
    } catch (Throwable t) {
      log += 1000;
    }
    return (grid = new double[k + 1][k]);
  }

  static int[] afterSwitch(int k) {
    switch (k) {
      case 1:
        log += 2;
        break;
      case 3:
        break;
    }
    return last = new int[] { k, log };
  }

  public static void main(String[] args) {
    for (int k = 0; k < 4; k++) {
      if (k == 2) grid = null;
      log = 0;
      Object o = viaCatch(k);
      System.out.println("viaCatch " + k + ": " + log + " " + (o == grid) + " " + (grid == null ? -1 : grid.length));
      int[] a = afterSwitch(k);
      System.out.println("afterSwitch " + k + ": " + a[0] + " " + a[1] + " " + (a == last));
    }
  }
}
