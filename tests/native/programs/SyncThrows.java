// Synchronized methods and blocks left by a throw: the lock record each one
// links into the thread's chain is read only by the run time when the
// exception unwinds, so it must be filled before anything can throw.
// Instance and static methods, throws from the method itself, from a
// callee, from an implicit check and through several synchronized frames,
// each caught at a different depth; the locks are taken again afterwards.
class Counter {
  int value;
  static int created;

  synchronized void f(int x) {
    if (x > 0) throw new RuntimeException("f " + x);
    value++;
  }

  synchronized int divide(int a, int b) {
    value += 10;
    return a / b;
  }

  synchronized int nested(int depth, int[] data) {
    value += depth;
    if (depth == 0) return data[depth + 2];
    synchronized (this) {
      return nested(depth - 1, data) + 1;
    }
  }

  static synchronized Counter make(int k) {
    if (k < 0) throw new IllegalArgumentException("k " + k);
    created++;
    return new Counter();
  }

  synchronized String describe(Counter other) {
    return value + "/" + other.value;
  }
}

public class SyncThrows {
  static StringBuffer log = new StringBuffer();

  static synchronized void step(int i) {
    log.append(i);
    if (i % 3 == 2) throw new IllegalStateLike(i);
  }

  static int guarded(Counter c, int x) {
    try {
      c.f(x);
      return 0;
    } catch (RuntimeException e) {
      return 1;
    }
  }

  public static void main(String[] args) {
    Counter s = new Counter();
    s.f(0);
    try {
      s.f(1);
    } catch (RuntimeException e) {
      System.out.println("caught " + e.getMessage());
    }
    int fails = 0;
    for (int i = -2; i < 5; i++) fails += guarded(s, i);
    System.out.println("fails " + fails + " value " + s.value);

    for (int b = 2; b >= -1; b--) {
      try {
        System.out.println("divide " + b + " = " + s.divide(12, b));
      } catch (ArithmeticException e) {
        System.out.println("divide " + b + " threw, value " + s.value);
      }
    }

    int[] data = {5, 6};
    for (int d = 0; d < 4; d++) {
      try {
        System.out.println("nested " + d + " = " + s.nested(d, data));
      } catch (ArrayIndexOutOfBoundsException e) {
        System.out.println("nested " + d + " out of bounds, value " + s.value);
      }
      data = new int[] {5, 6, 7 + d};
    }

    for (int k = 1; k >= -1; k--) {
      try {
        Counter c = Counter.make(k);
        System.out.println("made " + k + " " + c.describe(s) + " created " + Counter.created);
      } catch (IllegalArgumentException e) {
        System.out.println("make " + e.getMessage() + " created " + Counter.created);
      }
    }

    for (int i = 0; i < 7; i++) {
      try {
        step(i);
      } catch (IllegalStateLike e) {
        log.append('!');
      }
    }
    System.out.println(log);

    Counter nulls = null;
    synchronized (s) {
      try {
        nulls.f(0);
      } catch (NullPointerException e) {
        System.out.println("null receiver inside a lock, value " + s.value);
      }
      s.f(0);
    }
    System.out.println("end " + s.value + " " + s.describe(s));
  }
}

class IllegalStateLike extends RuntimeException {
  IllegalStateLike(int i) {
    super("state " + i);
  }
}
