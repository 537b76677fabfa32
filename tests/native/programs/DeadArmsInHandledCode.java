// Conditional expressions whose dead arm ecj keeps (a condition that is
// constant without being a constant expression: null == null, a compare
// of float constants), in methods with exception handlers: the dead arm
// sits between values on the operand stack, in a try block, a catch
// block, a finally block and at the start of a try block.
public class DeadArmsInHandledCode {
  static int s0, s1;
  static long acc;

  static void mix(long v) { acc = acc * 31 + v; }

  static void store(boolean[] v, int i) {
    try {
      v[i] = !((1.0f > 432.81396f) ? ((s1 < 63) ? (s0 < 31) : false) : ((-1L) < 0x8000000000000000L));
    } catch (RuntimeException e) {
      s0++;
    }
  }

  static int afterStore(int[] v, int i) {
    v[i % v.length] = (null == null) ? i * 3 : s1;
    try {
      return 100 / (s0 - 2);
    } catch (ArithmeticException e) {
      return -1;
    }
  }

  static long inCatch(int d) {
    try {
      return 10 / d;
    } catch (ArithmeticException e) {
      long[] w = new long[2];
      w[d & 1] = (2.0 < 1.0) ? acc : d + 7L;
      return w[0] + w[1];
    }
  }

  static String inFinally(String s) {
    StringBuffer b = new StringBuffer();
    try {
      b.append(s.length());
    } catch (NullPointerException e) {
      b.append("npe");
    } finally {
      b.append((null == null) ? "/f" : s).append(((float) s1 > 1e30f) ? 'x' : 'y');
    }
    return b.toString();
  }

  static int atTryStart(int k) {
    int r = 0;
    try {
      r = ((Object) null == null) ? (k > 2 ? k : -k) : s0;
      r += 12 / (k - 3);
    } catch (ArithmeticException e) {
      r = -100;
    }
    return r;
  }

  static boolean asArgument(int k) {
    try {
      return eq(k, (1.5f < 0.5f) ? (s0 == k) : (s1 != k), (null == null) ? 1L : acc);
    } catch (RuntimeException e) {
      return false;
    }
  }

  static boolean eq(int k, boolean b, long w) { return b ^ (k + w > 3); }

  public static void main(String[] args) {
    for (int k = 0; k < 5; k++) {
      s0 = k * 20;
      s1 = k * 30;
      boolean[] v = new boolean[3];
      store(v, k % 4);
      int[] w = new int[2];
      int a = afterStore(w, k);
      mix(a);
      System.out.println(k + " " + v[0] + v[1] + v[2] + " " + a + " " + w[0] + "," + w[1] + " " + inCatch(k - 2) + " "
                         + inFinally(k == 1 ? null : "ab") + " " + atTryStart(k) + " " + asArgument(k) + " " + s0);
    }
    System.out.println(acc);
  }
}
