// Synchronized statements on null locks of class, interface and array
// types throw NullPointerException before their bodies run, whether or not
// the program takes locks (single-threaded programs evaluate and check the
// lock only).
public class SyncOnNullLocks {
  interface I0 {
    int get();
  }

  static class C implements I0 {
    public int get() {
      return 7;
    }
  }

  static int n;
  static Object lock;
  static float f = 1.0f;

  static float onObject(Object p) {
    synchronized (p) {
    }
    return 0;
  }

  static float onInterface(I0 p) {
    synchronized (p) {
    }
    return 0;
  }

  static int countOnInterface(I0 p) {
    synchronized (p) {
      n++;
    }
    return n;
  }

  static int onArray(int[] a) {
    synchronized (a) {
      return a.length;
    }
  }

  static int onField() {
    synchronized (lock) {
      return 5;
    }
  }

  static String run(int which, boolean isNull) {
    try {
      switch (which) {
        case 0: f %= onObject(isNull ? null : new Object()); break;
        case 1: f %= onInterface(isNull ? null : new C()); break;
        case 2: countOnInterface(isNull ? null : new C()); break;
        case 3: onArray(isNull ? null : new int[3]); break;
        default: lock = isNull ? null : new Object(); onField(); break;
      }
      return "ok " + n + " " + f;
    } catch (NullPointerException e) {
      return "npe " + n + " " + f;
    }
  }

  public static void main(String[] args) {
    for (int which = 0; which < 5; which++) {
      System.out.println(which + " " + run(which, true));
      f = 1.0f;
      System.out.println(which + " " + run(which, false));
      f = 1.0f;
    }
  }
}
