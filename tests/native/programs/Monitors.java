// synchronized blocks and methods on one thread: nested locks of one
// object, a throw out of a synchronized block, locks of several objects.
public class Monitors {
  private int count;
  private static int total;

  synchronized void add(int n) {
    count += n;
    if (n > 1) add(n - 1);  // the monitor taken again by its owner
  }

  static synchronized void addTotal(int n) {
    total += n;
  }

  static int throwInside(Object lock, int n) {
    try {
      synchronized (lock) {
        synchronized (lock) {
          if (n > 0) throw new IllegalArgumentException("inside " + n);
        }
        return 0;
      }
    } catch (IllegalArgumentException e) {
      System.out.println("caught " + e.getMessage());
      return n;
    }
  }

  public static void main(String[] args) {
    Monitors m = new Monitors();
    m.add(5);
    System.out.println("count " + m.count);
    for (int i = 0; i < 10; i++) addTotal(i);
    System.out.println("total " + total);
    Object lock = new Object();
    int sum = 0;
    for (int i = 0; i < 3; i++) sum += throwInside(lock, i);
    synchronized (lock) {
      sum += 100;
    }
    System.out.println("sum " + sum);
    Object[] locks = {new Object(), "a string", new int[2]};
    StringBuffer b = new StringBuffer();
    synchronized (locks[0]) {
      synchronized (locks[1]) {
        synchronized (locks[2]) {
          synchronized (b) {
            b.append("all four held");
          }
        }
      }
    }
    System.out.println(b);
  }
}
