// Try statements whose protected code is only a jump out of them (a
// break, continue or return that runs the finally), inside loops,
// switches, synchronized blocks and other try statements.
public class ExitOnlyTryBodies {
  static final Object lock = new Object();
  static final Object other = new Object();
  static StringBuffer log = new StringBuffer();

  static void p(String s) {
    log.append(s).append(' ');
  }

  static void breakThroughTwoFinallys() {
    for (;;) {
      try {
        try {
          break;
        } finally {
          p("inner");
        }
      } finally {
        p("outer");
      }
    }
    p("after");
  }

  static void continueThroughTwoFinallys() {
    int i = 0;
    while (i < 3) {
      i++;
      try {
        try {
          continue;
        } finally {
          p("i" + i);
        }
      } finally {
        p("o" + i);
      }
    }
    p("done");
  }

  static void returnInSync() {
    synchronized (lock) {
      try {
        return;
      } finally {
        p("sync-finally");
      }
    }
  }

  static int returnValueInSync(int v) {
    synchronized (lock) {
      try {
        return v * 2;
      } finally {
        p("value-finally");
        v = 100;
      }
    }
  }

  static boolean breakInSyncInSwitch(int k) {
    switch (k) {
      case 1:
        synchronized (lock) {
          try {
            if ((k & 3) == 1) break;
          } finally {
            p("case1");
          }
        }
        p("unreached");
        return true;
      default:
        p("default");
    }
    return false;
  }

  static void breakInSyncInLoop() {
    int n = 0;
    for (;;) {
      n++;
      synchronized (lock) {
        try {
          break;
        } finally {
          p("loop" + n);
        }
      }
    }
    p("n=" + n);
  }

  static void breakWithCatch() {
    for (int i = 0; i < 5; i++) {
      try {
        try {
          break;
        } catch (RuntimeException e) {
          p("caught");
        } finally {
          p("inner-c");
        }
      } finally {
        p("outer-c");
      }
    }
  }

  static void breakThroughTwoSyncs() {
    for (;;) {
      synchronized (lock) {
        synchronized (other) {
          try {
            break;
          } finally {
            p("two-syncs");
          }
        }
      }
    }
    p("released");
  }

  static void labelledBreak() {
    outer:
    for (int i = 0; i < 3; i++) {
      try {
        for (int j = 0; j < 3; j++) {
          try {
            break outer;
          } finally {
            p("j" + j);
          }
        }
      } finally {
        p("i" + i);
      }
    }
    p("out");
  }

  static void throwingInnerFinally() {
    try {
      for (;;) {
        try {
          try {
            break;
          } finally {
            p("throws");
            if (log.length() > 0) throw new IllegalStateException("inner");
          }
        } finally {
          p("still-outer");
        }
      }
      p("not-here");
    } catch (IllegalStateException e) {
      p("caught-" + e.getMessage());
    }
  }

  public static void main(String[] args) {
    breakThroughTwoFinallys();
    continueThroughTwoFinallys();
    returnInSync();
    p("v=" + returnValueInSync(21));
    p("b=" + breakInSyncInSwitch(1));
    p("b=" + breakInSyncInSwitch(2));
    breakInSyncInLoop();
    breakWithCatch();
    breakThroughTwoSyncs();
    labelledBreak();
    throwingInnerFinally();
    System.out.println(log);
  }
}
