// A try statement with a catch right before a try statement with a
// finally whose body leaves through the finally (continue, break, return):
// the catch's end falls into the second statement's finally call.
public class TryFinallyAfterCatch {
  static long acc;
  static int[] arr = new int[2];

  static void mix(long v) {
    acc = acc * 31 + v;
  }

  static void touch(int i) {
    arr[i] = i;
  }

  static int loopContinue(short p) {
    int i = 0;
    do {
      if (0L <= p) {
        mix(1);
      } else {
        try {
          touch(p + 3);
        } catch (IndexOutOfBoundsException x) {
          mix(2);
        }
      }
      try {
        if (((1 & 3) == 1)) continue;
      } finally {
        mix(3 + i);
      }
    } while (++i < 3);
    return i;
  }

  static int ifThenContinue(int p) {
    int i = 0;
    for (; i < 3; i++) {
      if (p > i) mix(17);
      else mix(19);
      try {
        if (p != 2) continue;
        mix(23);
      } finally {
        mix(29 + i);
      }
    }
    return i;
  }

  static int loopBreak(int p) {
    int i = 0;
    while (true) {
      try {
        touch(p);
      } catch (IndexOutOfBoundsException x) {
        mix(5);
      }
      try {
        if (i > 1) break;
      } finally {
        mix(7 + i);
      }
      i++;
    }
    return i;
  }

  static int returns(int p) {
    try {
      touch(p);
    } catch (RuntimeException x) {
      mix(11);
    }
    try {
      return p * 2;
    } finally {
      mix(13);
    }
  }

  static int catchThenCatchFinally(int p) {
    int r = 0;
    for (int i = 0; i < 2; i++) {
      try {
        touch(p - i);
      } catch (IndexOutOfBoundsException x) {
        r += 100;
      }
      try {
        if (p > i) continue;
        r += 1;
      } catch (RuntimeException x) {
        r += 1000;
      } finally {
        r += 10;
      }
    }
    return r;
  }

  public static void main(String[] args) {
    for (int p = -4; p <= 4; p++) {
      acc = 0;
      int a = loopContinue((short) p); long a1 = acc;
      int b = loopBreak(p); long b1 = acc;
      int c = returns(p); long c1 = acc;
      int d = catchThenCatchFinally(p); long d1 = acc;
      int e = ifThenContinue(p);
      System.out.println(p + " " + a + " " + b + " " + c + " " + d + " " + e + " " + d1 + " " + acc + " " + a1 + " " + b1 + " " + c1);
    }
  }
}
