// Found by tools/randjava (seed 300000): an empty synchronized block, which
// ecj compiles to a monitorenter and a monitorexit with no handler, lost
// its lock expression: a call in it was not made, a null lock threw no
// NullPointerException, and a switch case that starts with the block
// stopped natc with an internal failure (a jump to an unlabelled operator).
public class EmptySyncBlock {
  static int n;
  static Object nul;
  static Object lock = new Object();

  static Object f() {
    n++;
    return lock;
  }

  int im2(int k) {
    switch (k) {
      case 9:
        synchronized (this) {
        }
    }
    return k + n;
  }

  static int loop(int k) {
    int s = 0;
    for (int i = 0; i < k; i++) {
      if ((i & 1) == 0) continue;
      synchronized (f()) {
      }
      s += i;
    }
    return s;
  }

  public static void main(String[] args) {
    synchronized (f()) {
    }
    System.out.println("n " + n);
    try {
      synchronized (nul) {
      }
      System.out.println("no npe");
    } catch (NullPointerException e) {
      System.out.println("npe " + n);
    }
    EmptySyncBlock o = new EmptySyncBlock();
    System.out.println(o.im2(9) + " " + o.im2(1));
    System.out.println(loop(7) + " " + n);
  }
}
