// Try statements inside synchronized blocks and synchronized blocks inside
// try statements, left normally, by break, continue, return and throw.
public class SyncFinally {
  static long[] s4 = new long[1];
  static Object lock = new Object();
  static int n;
  static StringBuffer log = new StringBuffer();

  static void simple() {
    synchronized (s4) {
      try {
        s4[0]++;
      } finally {
        s4[0] += 2;
      }
    }
  }

  static void loopThenMore() {
    synchronized (s4) {
      try {
        for (int i = 0; i != 2; i++) {
          n++;
        }
      } finally {
        new Helper().touch();
      }
      StringBuffer sb = new StringBuffer("ab");
      n += sb.length();
    }
  }

  static Object catchesAround(int mode) {
    try {
      synchronized (lock) {
        String v = "";
        n += v.length() + 100;
        if (mode == 1) throw new XE();
        if (mode == 2) throw new IndexOutOfBoundsException("i");
      }
    } catch (XE x) {
      log.append("XE ");
    } catch (IndexOutOfBoundsException x) {
      log.append("IOOBE ");
    } finally {
      try {
      } finally {
        log.append("fin ");
      }
    }
    return "catches " + mode;
  }

  static int exits(int mode) {
    int fin = 0;
    for (int k = 0; k < 4; k++) {
      synchronized (lock) {
        try {
          if (mode == 0 && k == 1) break;
          if (mode == 1 && k == 1) continue;
          if (mode == 2 && k == 2) return fin * 1000 + k;
          if (mode == 3 && k == 2) throw new XE();
          n++;
        } catch (XE e) {
          fin += 100;
        } finally {
          fin++;
        }
      }
    }
    return fin * 10;
  }

  static int syncInTry(int mode) {
    int fin = 0, k = 0;
    while (true) {
      try {
        k++;
        if (k > 5) break;
        synchronized (lock) {
          if (mode == 0 && k == 2) continue;
          if (mode == 1 && k == 3) break;
          if (mode == 2 && k == 4) return fin * 100 + k;
          n++;
        }
      } finally {
        fin++;
      }
    }
    return fin * 100 + k;
  }

  static int nestedBoth(int mode) {
    int r = 0;
    synchronized (lock) {
      try {
        synchronized (s4) {
          try {
            if (mode == 0) return 1;
            r += 10;
          } finally {
            r += 100;
          }
        }
        if (mode == 1) return r;
      } finally {
        r += 1000;
        log.append('r').append(r).append(' ');
      }
    }
    return r;
  }

  public static void main(String[] args) {
    simple();
    simple();
    System.out.println("simple " + s4[0]);
    loopThenMore();
    System.out.println("loop " + n);
    for (int m = 0; m < 3; m++) System.out.println(catchesAround(m) + " " + n);
    System.out.println(log);
    for (int m = 0; m < 4; m++) System.out.print(exits(m) + " ");
    System.out.println(n);
    for (int m = 0; m < 3; m++) System.out.print(syncInTry(m) + " ");
    System.out.println(n);
    log.setLength(0);
    System.out.println(nestedBoth(0) + " " + nestedBoth(1) + " " + nestedBoth(2) + " " + log);
  }
}

class XE extends Exception {
}

class Helper {
  void touch() {
    SyncFinally.n += 10;
  }
}
