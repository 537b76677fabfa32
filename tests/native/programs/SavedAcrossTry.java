// Values kept in scratch registers across the entry of a try statement
// (the receiver of println, loaded before its argument, whose evaluation
// runs an inlined method with a try statement): the entry saves them and
// restores them when a throw comes back through it.  The save went into
// the frame's scratch area, which the protected code used again for its
// floating-point conversions, and the handler's path restored garbage.
public class SavedAcrossTry {
  static int g(int a, int b, int k, int[] arr) {
    int x = a * b + 7;
    float f = 0;
    try {
      f = (float) (k * 3);
      arr[k] = (int) (f * 2);
    } catch (RuntimeException e) {
      return x * 3 + (int) f;
    }
    return x;
  }

  static long h(long a, int k, double[] d) {
    long y = a * 5 + 1;
    int z = k + 11;
    try {
      double t = (double) (k * 7) + (float) z;
      d[k] = t * t;
    } catch (RuntimeException e) {
      return y + z;
    }
    return y - z;
  }

  static float part(float[] a, int i) {
    float s = 0;
    try {
      s = a[i] * 0.5f + i;
      a[i + 1] -= s;
    } catch (ArrayIndexOutOfBoundsException e) {
      s = s * 3 + 11;
    }
    return s;
  }

  public static void main(String[] args) {
    int[] arr = new int[4];
    double[] d = new double[3];
    float[] fa = new float[5];
    for (int k = 0; k < 7; k++) {
      System.out.println(g(k, k + 2, k, arr) + " " + h(k * 1000L, k, d));
      System.out.println("part " + k + " " + Float.floatToIntBits(part(fa, k)) + " " + (int) part(fa, k - 1));
    }
  }
}
