// A try statement whose protected code begins with a condition the
// compiler folds (its first instruction jumps over the dead arm): the
// statement's catches and finally were taken for three nested statements.
public class CatchesAfterFoldedCondition {
  static int log;

  static class Odd extends RuntimeException {}

  static void step(int k) {
    log = log * 10 + 1;
    if (k == 1) throw new ArrayIndexOutOfBoundsException();
    if (k == 2) throw new Odd();
    if (k == 3) throw new IllegalStateException();
  }

  static int run(int k, boolean flag) {
    try {
      if (((null) != null)) {
        flag = false;
      } else {
        step(k);
      }
    } catch (ArrayIndexOutOfBoundsException e) {
      log = log * 10 + 2;
    } catch (Odd e) {
      log = log * 10 + 3;
    } catch (Exception e) {
      for (int i = 2; i < 5; i++) log = log * 10 + i;
    } finally {
      try {
        log = log * 10 + 9;
      } catch (RuntimeException e) {
        log = -1;
      }
    }
    return flag ? log : -log;
  }

  public static void main(String[] args) {
    for (int k = 0; k < 4; k++) {
      log = 0;
      System.out.println(k + ": " + run(k, (k & 1) == 0));
    }
  }
}
