// An array element read in place, its address formed from a static array's
// reference, is used only after another static array's reference is loaded
// in the same loop; that reference shares its register with a load of the
// same static before the loop, so its register is chosen early.  The
// element's address must keep a register of its own until the element is
// used.  With double (divided by a float), int and long elements.
public class AddressInPlaceAcrossLoad {
  static int total = 0;
  static double[] dnum = new double[5];
  static float[] dden = new float[5];
  static int[] inum = new int[5];
  static int[] iden = new int[5];
  static long[] lnum = new long[5];
  static long[] lden = new long[5];

  static long bits(double d) {
    return d != d ? 0x7ff8000000000000L : Double.doubleToLongBits(d);
  }

  static long doubles(double[] a) {
    long h = 0;
    dden[0] += 0.0d;
    for (int i = a.length - 1; i >= 0; i--) {
      double s = 0.0d;
      for (int j = 1; j < a.length - 1; j++) {
        h = h * 31 + Double.doubleToLongBits(a[j]);
        s += a[j - 1];
        h = h * 31 + (long) (dnum[j - 1] / ((double) dden[j]));
      }
      h = h * 31 + bits(s);
      total += dnum[i];
    }
    return h;
  }

  static long ints(int[] a) {
    long h = 0;
    iden[0] += 1;
    for (int i = a.length - 1; i >= 0; i--) {
      int s = -1;
      for (int j = 1; a.length - 1 > j; ++j) {
        s ^= a[j - 1] << j;
        h = (h << 5) - h + a[j] + inum[j - 1] / (iden[j] | 1);
      }
      h = h * 31 + bits(s);
      total += inum[i];
    }
    return h;
  }

  static long longs(long[] a) {
    long h = 0;
    lden[0] -= 2;
    int i = a.length;
    while (--i >= 0) {
      long s = 1;
      int j = 0;
      while (++j < a.length - 1) {
        h = (h ^ a[j]) * 17;
        s *= a[j - 1] | 1;
        h += lnum[j - 1] - lden[j];
      }
      h = h * 31 + bits(s);
      total -= lnum[i];
    }
    return h;
  }

  public static void main(String[] args) {
    for (int k = 0; k < 5; k++) {
      dnum[k] = 1.5d * (k + 1) * (k + 1);
      dden[k] = 0.25f * (k + 2);
      inum[k] = 7 * k - 3;
      iden[k] = 5 - k;
      lnum[k] = 1L << (8 * k + 3);
      lden[k] = -3L * k;
    }
    System.out.println(doubles(new double[] {1.0d, -2.5d, 3.25d, 4.0d, 0.5d}));
    System.out.println(ints(new int[] {3, -1, 4, 1, -5}));
    System.out.println(longs(new long[] {9L, 2L, -6L, 5L, 3L}));
    System.out.println(doubles(new double[0]) + " " + ints(new int[1]) + " " + longs(new long[2]));
    System.out.println(total);
  }
}
