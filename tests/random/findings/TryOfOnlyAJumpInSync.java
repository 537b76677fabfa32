// Found by tools/randjava (seed 9103 at full size), option set default.
// A try statement whose protected code is only a break (ecj: the finally
// call of the break) inside a synchronized block: the code after the
// protected range is the release of the monitor on the way out, not the
// statement's own finally call, which the handler names.  natc refused
// the method ("finally code copied into each exit").
public class TryOfOnlyAJumpInSync {
  static final Object lock = new Object();

  static long sum;

  static void mix(long v) {
    sum = sum * 31 + v + 1;
  }

  static boolean m5(int k) {
    switch (((byte) k)) {
      case (-100):
        synchronized (lock) {
          try {
            if (((k & 3) == 0)) break;
          } finally {
            mix(((char) k));
          }
        }
        mix(2);
    }
    return false;
  }

  public static void main(String[] args) {
    m5(-100);
    m5(0);
    System.out.println(sum);
  }
}
