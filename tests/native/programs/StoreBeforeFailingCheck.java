// Stores made before a check that the optimiser finds always failing (an
// index that is -1 on the first pass of a loop, a constant divisor of 0):
// the check becomes a throw, and the stores before it were dropped as if
// nothing read memory after a throw, though the caller and the handlers
// read the array, the fields and the object the stores wrote.
public class StoreBeforeFailingCheck {
  static int count;
  int field;

  static int loopIndex(int[] a) {
    int s = 0;
    for (int i = 0; i != 100; i++) {
      a[i] -= 1;
      s += a[i - 1];
      i -= 1;
    }
    return s;
  }

  static long loopFloat(float[] a, int m) {
    long s = 0;
    int i;
    for (i = 0; i != 2147483646; i++) {
      a[i & 15] -= 1.25f;
      if (a[i - 1] < 3) s += 7;
      m = m - 1;
      i -= 1;
    }
    return s + i + m;
  }

  static int straight(int[] a, StoreBeforeFailingCheck o) {
    a[1] = 42;
    count += 3;
    o.field = 17;
    int z = 0;
    return a[0] / z;
  }

  static int caught(int[] a) {
    try {
      a[0] = 9;
      return a[-1];
    } catch (ArrayIndexOutOfBoundsException e) {
      return a[0] * 2;
    }
  }

  public static void main(String[] args) {
    int[] a = {-3, 4};
    float[] f = {-3, 4};
    StoreBeforeFailingCheck o = new StoreBeforeFailingCheck();
    try {
      System.out.println(loopIndex(a));
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("index " + a[0] + " " + a[1]);
    }
    try {
      System.out.println(loopFloat(f, 3));
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("index " + (int) f[0] + " " + (int) f[1]);
    }
    try {
      System.out.println(straight(a, o));
    } catch (ArithmeticException e) {
      System.out.println("divide " + a[1] + " " + count + " " + o.field);
    }
    System.out.println("caught " + caught(a) + " " + a[0]);
  }
}
