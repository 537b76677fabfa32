// Synchronized blocks and methods on one thread: instance and static
// synchronized methods, re-entrant locking (a synchronized method calling
// another on the same object, blocks nested on one object three deep),
// blocks on different objects, on arrays and on strings, return, break,
// continue and exceptions leaving a synchronized block or method (the
// lock is released: the next lock succeeds and the counts stay right),
// synchronized on a null reference (NullPointerException), and the values
// computed inside kept.
public class Synchronized {
  private int count;
  private static int total;
  private final Object lock = new Object();
  static StringBuffer log = new StringBuffer();

  synchronized void add(int n) {
    count += n;
    if (n > 100) throw new IllegalArgumentException("too big: " + n);
  }

  synchronized int addTwice(int n) {
    add(n);
    add(n);
    return count;
  }

  static synchronized void addTotal(int n) {
    total += n;
  }

  static synchronized int totalTimes(int k) {
    addTotal(k);
    return total * k;
  }

  int nested(int depth) {
    synchronized (this) {
      synchronized (lock) {
        synchronized (this) {
          if (depth > 0) return nested(depth - 1) + 1;
          return count;
        }
      }
    }
  }

  int loop(int n) {
    int sum = 0;
    for (int i = 0; i < n; i++) {
      synchronized (lock) {
        if (i % 3 == 0) continue;
        if (i > 7) break;
        sum += i;
      }
    }
    return sum;
  }

  String guarded(Object target, int mode) {
    try {
      synchronized (target) {
        log.append('[');
        if (mode == 1) throw new IllegalStateException("mode 1");
        if (mode == 2) return "returned";
        log.append(']');
      }
      return "normal";
    } catch (IllegalStateException e) {
      return "caught " + e.getMessage();
    } catch (NullPointerException e) {
      return "null lock";
    } finally {
      log.append('.');
    }
  }

  static long arrays(int[] data) {
    long sum = 0;
    synchronized (data) {
      for (int i = 0; i < data.length; i++) {
        synchronized (data) {
          sum += data[i] * (long) i;
        }
      }
    }
    return sum;
  }

  public static void main(String[] args) {
    Synchronized s = new Synchronized();
    s.add(5);
    System.out.println("addTwice " + s.addTwice(10) + " count " + s.count);
    try {
      s.add(500);
    } catch (IllegalArgumentException e) {
      System.out.println("caught " + e.getMessage() + " count " + s.count);
    }
    System.out.println("after throw " + s.addTwice(1));
    for (int i = 1; i <= 4; i++) System.out.print(totalTimes(i) + " ");
    System.out.println("total " + total);
    System.out.println("nested " + s.nested(0) + " " + s.nested(5) + " " + s.nested(2));
    System.out.println("loop " + s.loop(5) + " " + s.loop(20) + " " + s.loop(0));
    Object[] targets = {s, "text", new int[1], null, s.lock};
    for (int t = 0; t < targets.length; t++)
      for (int mode = 0; mode < 3; mode++) System.out.print(s.guarded(targets[t], mode) + "; ");
    System.out.println();
    System.out.println("log " + log);
    System.out.println("arrays " + arrays(new int[] {3, 1, 4, 1, 5, 9, 2, 6}));
    Synchronized other = new Synchronized();
    synchronized (s) {
      synchronized (other) {
        other.add(3);
        s.add(4);
        synchronized (s.lock) {
          s.add(other.addTwice(2));
        }
      }
    }
    System.out.println("two objects " + s.count + " " + other.count + " " + s.addTwice(0) + " " + other.addTwice(0));
  }
}
