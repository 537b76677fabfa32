// synchronized blocks on a null reference throw NullPointerException
// before the body runs: inside switch arms, after a branch, in a loop, on a
// field; the same blocks on objects run their bodies and leave their locks.
public class SyncInSwitch {
  static Object shared;
  static int entered;

  static int inSwitch(int k) {
    Object o = null;
    switch (k) {
      case 0:
        synchronized (o) {
          k++;
          entered++;
        }
        break;
      case 1:
        k += 2;
        break;
      case 2:
        synchronized (shared) {
          k += 3;
          entered++;
        }
        break;
      default:
        k--;
    }
    return k;
  }

  static int afterBranch(int k) {
    Object o = null;
    if (k == 0) {
      synchronized (o) {
        k++;
        entered++;
      }
    } else {
      k += 2;
    }
    return k;
  }

  static int lockOf(int k, Object lock) {
    int total = 0;
    for (int i = 0; i < k; i++) {
      switch (i % 3) {
        case 0:
          synchronized (lock) {
            total += i;
          }
          break;
        case 1:
          total += 100;
          break;
        default:
          synchronized (lock) {
            synchronized (lock) {
              total += 1000;
            }
          }
      }
    }
    return total;
  }

  static String call(int which, int k) {
    try {
      switch (which) {
        case 0: return "" + inSwitch(k);
        case 1: return "" + afterBranch(k);
        default: return "" + lockOf(k, shared);
      }
    } catch (NullPointerException e) {
      return "NPE";
    }
  }

  public static void main(String[] args) {
    for (int which = 0; which < 3; which++) {
      StringBuffer b = new StringBuffer();
      for (int k = -1; k < 5; k++) b.append(call(which, k)).append(' ');
      System.out.println(which + ": " + b);
    }
    shared = new Object();
    for (int which = 0; which < 3; which++) {
      StringBuffer b = new StringBuffer();
      for (int k = -1; k < 5; k++) b.append(call(which, k)).append(' ');
      System.out.println(which + " with lock: " + b);
    }
    Object lock = new int[1];
    System.out.println("lockOf " + lockOf(7, lock));
    synchronized (lock) {
      System.out.println("relocked " + lockOf(2, lock));
    }
    System.out.println("entered " + entered);
  }
}
