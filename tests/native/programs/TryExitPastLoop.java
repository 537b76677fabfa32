// Try statements in loops whose protected code ends by leaving the loop
// (a break, a labelled break, a return after the loop) while their
// catches fall through to the rest of the loop body: after a catch the
// loop goes on, after the protected code it ends.
public class TryExitPastLoop {
  static StringBuffer log = new StringBuffer();

  static void p(String s) {
    log.append(s).append(' ');
  }

  // Throws for the keys with bit 0 set (an IllegalStateException when
  // bit 1 is set too), and returns otherwise.
  static int get(int k) {
    if ((k & 3) == 3) throw new IllegalStateException();
    if ((k & 1) == 1) throw new RuntimeException();
    return k;
  }

  static int oneCatch(int stop) {
    int i;
    for (i = 0; i < 8; i++) {
      try {
        get(i);
        if (i >= stop) break;
      } catch (RuntimeException e) {
        p("c" + i);
      }
    }
    return i;
  }

  static int twoCatches(int stop) {
    int i;
    for (i = 0; i < 8; i++) {
      try {
        get(i);
        if (i >= stop) break;
      } catch (IllegalStateException e) {
        p("ise" + i);
      } catch (RuntimeException e) {
        p("re" + i);
      }
      p("n" + i);
    }
    return i;
  }

  static int withFinally(int stop) {
    int i;
    int r = 0;
    for (i = 0; i < 8; i++) {
      try {
        get(i);
        if (i >= stop) break;
      } catch (RuntimeException e) {
        p("c" + i);
      } finally {
        r += 100;
      }
    }
    return r + i;
  }

  static int finallyOnly(int stop) {
    int i = 0;
    int r = 0;
    while (i < 8) {
      try {
        i++;
        if (i >= stop) break;
      } finally {
        r += 10;
      }
      r++;
    }
    return r;
  }

  static int labelled(int stop) {
    int n = 0;
    outer:
    for (int j = 0; j < 3; j++) {
      for (int i = 0; i < 4; i++) {
        n++;
        try {
          get(i + j);
          if (i + j >= stop) break outer;
        } catch (RuntimeException e) {
          p("l" + j + i);
        }
      }
    }
    return n;
  }

  static int returnAfterLoop(int stop) {
    int r = 1;
    for (int i = 0; i < 8; i++) {
      try {
        get(i);
        if (i >= stop) break;
      } catch (RuntimeException e) {
        r = r * 3;
      } finally {
        r += 1000;
      }
    }
    return r;
  }

  static int switchInTry(int stop) {
    int i;
    for (i = 0; i < 8; i++) {
      try {
        switch (get(i) & 6) {
          case 2:
            p("two");
            break;
          default:
            if (i >= stop) break;
        }
        if (i >= stop) break;
      } catch (RuntimeException e) {
        p("s" + i);
      }
    }
    return i;
  }

  static int nested(int stop) {
    int i;
    for (i = 0; i < 8; i++) {
      try {
        try {
          get(i);
          if (i >= stop) break;
        } catch (IllegalStateException e) {
          p("in" + i);
          get(i + 2);
        }
      } catch (RuntimeException e) {
        p("out" + i);
      }
    }
    return i;
  }

  public static void main(String[] args) {
    int[] stops = {0, 3, 5, 9};
    for (int k = 0; k < stops.length; k++) {
      int s = stops[k];
      log.setLength(0);
      int[] r = {oneCatch(s), twoCatches(s), withFinally(s), finallyOnly(s), labelled(s), returnAfterLoop(s),
          switchInTry(s), nested(s)};
      StringBuffer b = new StringBuffer("stop " + s + ":");
      for (int m = 0; m < r.length; m++) b.append(' ').append(r[m]);
      System.out.println(b);
      System.out.println("  " + log);
    }
  }
}
