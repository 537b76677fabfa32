// A continue (or labelled continue) that leaves a try statement whose
// finally must run, where the loop goes back to the start of that same try
// statement (while (true) and for (;;) have no test before the body).
public class FinallyContinue {
  static int log;

  static int basic(int n) {
    int k = 0, cnt = 0;
    while (true) {
      try {
        k++;
        if (k > n) break;
        if ((k & 1) == 0) continue;
      } finally {
        cnt++;
      }
    }
    return cnt * 100 + k;
  }

  // The continue reached by a jump (a condition of two parts).
  static int jumpToCall(int n) {
    int k = 0, cnt = 0;
    for (;;) {
      try {
        k++;
        if (k > n) break;
        if (k % 3 == 0 || k % 5 == 0) continue;
        cnt += 10;
      } finally {
        cnt++;
      }
    }
    return cnt;
  }

  // Two nested try statements that begin together: both finallys run.
  static int nested(int n) {
    int k = 0, inner = 0, outer = 0;
    while (true) {
      try {
        try {
          k++;
          if (k > n) break;
          if ((k & 1) == 1) continue;
          inner += 100;
        } finally {
          inner++;
        }
      } finally {
        outer++;
      }
    }
    return k * 10000 + inner * 100 + outer;
  }

  // A continue from a catch, and one from the try, with a finally.
  static int fromCatch(int n) {
    int k = 0, caught = 0, fin = 0;
    while (true) {
      try {
        k++;
        if (k > n) break;
        if (k % 3 == 0) throw new IllegalArgumentException("k" + k);
        if (k % 3 == 1) continue;
        fin += 100;
      } catch (IllegalArgumentException e) {
        caught++;
        continue;
      } finally {
        fin++;
      }
    }
    return caught * 10000 + fin;
  }

  // A labelled continue of an outer loop whose body is the try statement.
  static int labelled(int n) {
    int i = 0, fin = 0, steps = 0;
    outer:
    while (true) {
      try {
        i++;
        if (i > n) break;
        for (int j = 0; j < 5; j++) {
          steps++;
          if (j == i % 4) continue outer;
        }
        steps += 1000;
      } finally {
        fin++;
      }
    }
    return fin * 100000 + steps;
  }

  // A synchronized block inside the try; the continue leaves both.
  static int withMonitor(int n) {
    Object lock = new Object();
    int k = 0, fin = 0, in = 0;
    while (true) {
      try {
        k++;
        if (k > n) break;
        synchronized (lock) {
          in++;
          if ((k & 1) == 0) continue;
          in += 10;
        }
      } finally {
        fin++;
      }
    }
    return fin * 10000 + in;
  }

  // The finally itself records the order of events.
  static String order(int n) {
    StringBuffer sb = new StringBuffer();
    int k = 0;
    while (true) {
      try {
        k++;
        sb.append('t').append(k);
        if (k > n) break;
        if (k == 2) continue;
        sb.append('b');
      } finally {
        sb.append('f');
        log++;
      }
    }
    return sb.toString();
  }

  public static void main(String[] args) {
    for (int n = 0; n <= 7; n++) {
      System.out.println(n + ": " + basic(n) + " " + jumpToCall(n) + " " + nested(n) + " "
          + fromCatch(n) + " " + labelled(n) + " " + withMonitor(n) + " " + order(n));
    }
    System.out.println("log " + log);
  }
}
