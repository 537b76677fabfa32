// A synchronized block that ends a branch, a loop body or a case inside
// another synchronized block: the inner block's normal exit jumps to the
// outer block's release, and from there past the outer block.  Control
// must go on after the outer block, never into the code that follows the
// inner block's handler (the other branch, the next case).
public class NestedSyncExits {
  static final Object a = new Object(), b = new Object(), c = new Object();
  static StringBuffer log = new StringBuffer();

  static void thenBranch(int k) {
    synchronized (a) {
      if (k < 10) {
        synchronized (b) {
          log.append("then ");
        }
      } else {
        log.append("else ");
      }
    }
    log.append("after;");
  }

  static void elseBranch(int k) {
    synchronized (a) {
      if (k < 10) {
        log.append("then ");
      } else {
        synchronized (b) {
          log.append("else ");
        }
      }
    }
    log.append("after;");
  }

  static int threeDeep(int k) {
    int r = 0;
    synchronized (a) {
      if (k > 0) {
        synchronized (b) {
          if (k > 1) {
            synchronized (c) {
              r += 1;
            }
          } else {
            r += 10;
          }
        }
      } else {
        r += 100;
      }
    }
    return r + 1000;
  }

  static int inSwitch(int k) {
    int r = 0;
    synchronized (a) {
      switch (k) {
        case 0:
          synchronized (b) {
            r += 1;
          }
          break;
        case 1:
          r += 10;
        case 2:
          synchronized (b) {
            r += 100;
          }
          break;
        default:
          r += 1000;
      }
    }
    return r;
  }

  static int inLoop(int n) {
    int r = 0;
    synchronized (a) {
      for (int i = 0; i < n; i++) {
        if ((i & 1) == 0) {
          synchronized (b) {
            r += i;
          }
        } else {
          r -= 1;
        }
      }
    }
    return r;
  }

  static int returnsAfter(int k) {
    synchronized (a) {
      if (k > 0) {
        synchronized (b) {
          k *= 3;
        }
      } else {
        k = -k;
      }
    }
    return k;
  }

  static int throwsInside(int k) {
    try {
      synchronized (a) {
        if (k > 0) {
          synchronized (b) {
            if (k > 5) throw new IllegalStateException("inner");
            k += 1;
          }
        } else {
          k -= 1;
        }
      }
    } catch (IllegalStateException e) {
      return -100;
    }
    return k;
  }

  public static void main(String[] args) {
    for (int k = 9; k <= 10; k++) {
      thenBranch(k);
      elseBranch(k);
    }
    System.out.println(log);
    for (int k = 0; k < 3; k++) System.out.println("threeDeep " + k + " " + threeDeep(k));
    for (int k = 0; k < 4; k++) System.out.println("inSwitch " + k + " " + inSwitch(k));
    System.out.println("inLoop " + inLoop(7));
    System.out.println("returnsAfter " + returnsAfter(4) + " " + returnsAfter(-4));
    System.out.println("throwsInside " + throwsInside(1) + " " + throwsInside(7) + " " + throwsInside(-1));
    // The locks are free again: a block on each still runs.
    synchronized (a) {
      synchronized (b) {
        synchronized (c) {
          System.out.println("free");
        }
      }
    }
  }
}
