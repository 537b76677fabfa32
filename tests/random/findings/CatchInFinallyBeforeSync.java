// Found by tools/randjava (seed 8): a try/catch inside a finally
// subroutine, whose catch falls into the subroutine's ret, before a
// synchronized block.  The end of the catch was looked for past the ret
// and taken at the end of the method: the catch held the synchronized
// block and the return after it.
// natcomp: internal failure, NIL reference at line 415 of DataFlow_lower.cpp.
public class CatchInFinallyBeforeSync {
  static int n, round;
  static String log = "";
  static Object lock = new Object();

  static int g(int k) {
    n++;
    log += k;
    if (k == 2 && round % 4 == 1) throw new IllegalArgumentException();
    if (k == 2 && round % 4 == 2) throw new IllegalStateException();
    return n;
  }

  static void run(int mode) {
    try {
      g(1);
    } finally {
      try {
        if ((g(2) & 1) == mode) return;
      } catch (IllegalArgumentException x) {
        log += "a";
      } catch (RuntimeException x) {
        log += "r";
      }
    }
    synchronized (lock) {
      g(3);
    }
  }

  public static void main(String[] args) {
    for (round = 0; round < 8; round++) {
      run(round / 4);
      System.out.println(n + " " + log);
    }
  }
}
