// A try statement in the dead arm of a condition the compiler found
// constant without its being a constant expression ((null) == null): the
// protected code and its handler are never reached and were written over,
// but the exception table still names them, and the method was refused.
// Inside a live try statement, the dead handler's exception value fell
// into the live code's stack and the method was refused too.
public class TryInDeadArm {
  static int[][] grid = null;
  static int count;

  static int deadCatch(int i) {
    if ((null) == null) {
      count += i;
    } else {
      try {
        grid[i % grid.length][0] = i;
      } catch (ArithmeticException e) {
        count--;
      }
    }
    return count;
  }

  static int deadFinally(int i) {
    if ((null) != null) {
      try {
        count += grid[i].length;
      } finally {
        count *= 2;
      }
    }
    return count + i;
  }

  static int liveAfterDead(int i) {
    int r = 0;
    if ((null) == null) {
      r = i * 3;
    } else {
      try {
        r = grid[0][0];
      } catch (NullPointerException e) {
        r = -1;
      }
    }
    try {
      r += 100 / (i - 2);
    } catch (ArithmeticException e) {
      r = -7;
    }
    return r;
  }

  static int deadInsideLive(int i) {
    int r = i;
    try {
      if (false || (null) == null) {
        r += 10 / (3 - i);
      } else {
        try {
          System.arraycopy(grid, 0, grid, 0, grid.length);
        } catch (RuntimeException e) {
          r = -3;
        }
      }
    } catch (ArrayIndexOutOfBoundsException e) {
      r = -4;
    } catch (ArithmeticException e) {
      r = -5;
    }
    return r;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 4; i++)
      System.out.println(deadCatch(i) + " " + deadFinally(i) + " " + liveAfterDead(i) + " " + deadInsideLive(i));
  }
}
