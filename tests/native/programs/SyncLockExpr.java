// The lock expression of a synchronized block is evaluated and a null lock
// throws NullPointerException, whether or not the program takes locks
// (multithread- leaves them out): a call in it is made once per entry.
public class SyncLockExpr {
  static int calls;
  static Object lock = new Object();
  static Object nul;

  static Object f() {
    calls++;
    return lock;
  }

  static int loop(int k) {
    int s = 0;
    for (int i = 0; i < k; i++) {
      synchronized (f()) {
        s += i;
      }
      synchronized (f()) {
      }
    }
    return s;
  }

  public static void main(String[] args) {
    synchronized (f()) {
    }
    System.out.println("calls " + calls);
    System.out.println("loop " + loop(5) + " calls " + calls);
    for (int i = 0; i < 2; i++) {
      try {
        synchronized (i == 0 ? nul : lock) {
          System.out.println("in " + i);
        }
      } catch (NullPointerException e) {
        System.out.println("npe " + i);
      }
    }
  }
}
