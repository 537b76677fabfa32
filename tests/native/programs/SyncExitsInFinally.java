// Synchronized blocks inside finally code whose normal exit jumps to the
// end of the finally (a break of a switch or a loop that ends it, an if
// without else around the block) or elsewhere, with the finally run on the
// normal path, after a return and after an exception.
public class SyncExitsInFinally {
  static final Object lock = new Object();
  static final Object other = new Object();
  static StringBuffer log = new StringBuffer();
  static int k;

  static void p(String s) {
    log.append(s).append(' ');
  }

  // The block is the switch's first arm; break leaves the switch, which
  // ends the finally, and must not fall into the next arm.
  static void switchArmBreaks(int c) {
    try {
      k++;
    } finally {
      switch (c) {
        default:
          synchronized (lock) {
            p("default" + c);
          }
          break;
        case 5:
          p("five");
      }
    }
  }

  static void switchArmsInTurn(int c) {
    try {
      if (c == 3) throw new RuntimeException("x");
    } catch (RuntimeException e) {
      p("caught");
    } finally {
      switch (c) {
        case 1:
          synchronized (lock) {
            p("one");
          }
          break;
        case 2:
          synchronized (lock) {
            synchronized (other) {
              p("two");
            }
          }
          break;
        case 3:
          p("three");
          // falls through
        case 4:
          synchronized (other) {
            p("four");
          }
          break;
        default:
          p("other" + c);
      }
    }
  }

  // A loop that ends the finally: break leaves it from inside the block.
  static void loopBreaksFromBlock(int n) {
    try {
      k++;
    } finally {
      for (int i = 0; i < 5; i++) {
        synchronized (lock) {
          if (i == n) break;
          p("i" + i);
        }
      }
    }
  }

  // An if without else ends the finally: the block's exit goes past the
  // code that follows it in the class file.
  static int ifEndsFinally(int c) {
    try {
      return c * 10;
    } finally {
      if (c > 0) {
        synchronized (lock) {
          p("pos" + c);
        }
      } else {
        p("nonpos" + c);
      }
    }
  }

  static void throwsThrough(int c) {
    try {
      if (c == 0) throw new IllegalStateException("z");
      p("body" + c);
    } finally {
      switch (c) {
        case 0:
          synchronized (lock) {
            p("zero");
          }
          break;
        case 1:
          p("one-a");
        default:
          p("rest" + c);
      }
    }
  }

  // A finally inside another finally, the inner one's switch leaving a
  // synchronized block.
  static void nestedFinallys(int c) {
    try {
      k++;
    } finally {
      try {
        p("outer" + c);
      } finally {
        switch (c) {
          case 0:
            synchronized (lock) {
              p("inner0");
            }
            break;
          case 1:
            p("inner1");
        }
      }
      p("after-inner" + c);
    }
  }

  // A synchronized method's finally: the release of the block and the
  // finally's end follow each other.
  static synchronized void syncMethod(int c) {
    try {
      k++;
    } finally {
      switch (c) {
        case 7:
          synchronized (lock) {
            p("seven");
          }
          break;
        default:
          p("not-seven");
      }
    }
  }

  // The block ends the finally and an if inside it jumps to its release:
  // the release then leads straight to the finally's end.
  static void ifInBlockEndsFinally(int c) throws Exception {
    try {
      k++;
    } finally {
      synchronized (lock) {
        if ((c & 3) == 1) p("inc" + c);
      }
    }
  }

  static void throwInBlockEndsFinally(int c) throws Exception {
    try {
      p("t" + c);
    } finally {
      synchronized (lock) {
        if ((c & 3) == 2) throw new Exception("e" + c);
      }
    }
  }

  static int returnInBlockEndsFinally(int c) {
    try {
      k += c;
    } finally {
      synchronized (lock) {
        if ((c & 3) == 3) return -c;
      }
    }
    return c;
  }

  public static void main(String[] args) {
    for (int c = 0; c < 6; c++) {
      switchArmBreaks(c);
      switchArmsInTurn(c);
      loopBreaksFromBlock(c);
      p("r" + ifEndsFinally(c - 2));
      try {
        throwsThrough(c % 3);
      } catch (IllegalStateException e) {
        p("ise");
      }
      nestedFinallys(c % 3);
      syncMethod(c + 5);
      try {
        ifInBlockEndsFinally(c);
        throwInBlockEndsFinally(c);
      } catch (Exception e) {
        p("caught-" + e.getMessage());
      }
      p("ret" + returnInBlockEndsFinally(c));
      System.out.println(log.toString());
      log.setLength(0);
    }
    System.out.println("k=" + k);
  }
}
