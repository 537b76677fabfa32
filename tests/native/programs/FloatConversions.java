// Conversions between int, long, float and double on the way to other
// operations: an int or long becomes a float or double as java rounds it
// (to 24 or 53 bits), before it is compared, added or stored; narrowing
// a double to a float rounds once.
public class FloatConversions {
  static boolean intFloatSame(int i) {
    float f = i;
    return f == i;
  }

  static boolean longDoubleSame(long l) {
    double d = l;
    return d == l;
  }

  static boolean longFloatSame(long l) {
    float f = l;
    return f == l;
  }

  static float intTimes(float f, int i) {
    return f * i;
  }

  static float intPlus(int i, float f) {
    return i + f;
  }

  static double longPlus(long l, double d) {
    return l + d;
  }

  static int roundTripInt(int i) {
    return (int) (float) i;
  }

  static long roundTripLong(long l) {
    return (long) (double) l;
  }

  static float narrowSum(double a, double b) {
    return (float) (a + b);
  }

  static double widenProduct(float a, float b) {
    return a * b;
  }

  public static void main(String[] args) {
    int[] ints = {0, 1, -1, 16777216, 16777217, 16777219, -16777217, 33554435, 2147483647, -2147483648, 123456789,
                  2147483583, 2147483584};
    long[] longs = {0L, 1L, -1L, 9007199254740992L, 9007199254740993L, 9007199254740995L, -9007199254740993L,
                    9223372036854775807L, -9223372036854775808L, 9223372036854774784L, 9223372036854775296L,
                    72057594037927937L, 16777217L, 4611686018427387905L};
    for (int k = 0; k < ints.length; k++) {
      int i = ints[k];
      boolean same = intFloatSame(i);
      float times = intTimes(1.0f, i), plus = intPlus(i, 0.5f);
      int back = roundTripInt(i);
      float f = i;
      double d = i;
      short s = (short) i;
      char c = (char) i;
      byte b = (byte) i;
      System.out.println("int " + i + ": " + same + " " + Float.floatToIntBits(times) + " " + Float.floatToIntBits(plus)
                         + " " + back + " " + (f == i) + " " + (d == i) + " " + (f * 3 == i * 3.0f) + " "
                         + Float.floatToIntBits(i * 1.5f) + " " + Float.floatToIntBits(s * 0.1f) + " "
                         + Float.floatToIntBits(c + 0.5f) + " " + Float.floatToIntBits(b - 0.25f) + " "
                         + (f > i - 1) + " " + (int) (f + 1) + " " + (long) (i * 2.0f));
    }
    for (int k = 0; k < longs.length; k++) {
      long l = longs[k];
      boolean same = longDoubleSame(l), fsame = longFloatSame(l);
      double plus = longPlus(l, 0.0);
      long back = roundTripLong(l);
      double d = l;
      float f = l;
      System.out.println("long " + l + ": " + same + " " + fsame + " " + Double.doubleToLongBits(plus) + " " + back
                         + " " + (d == l) + " " + (f == l) + " " + (d < l) + " " + (l > d) + " "
                         + Double.doubleToLongBits(l * 1.0) + " " + Float.floatToIntBits(l * 1.0f) + " "
                         + Double.doubleToLongBits(l + 0.5) + " " + (long) (float) l + " " + (int) (l * 1.0));
    }
    double[] ds = {0.1, 1e-50, 3.4028235677973366E38, 3.4028235677973362E38, 1e39, 1.401298464324817E-45,
                   7.006492321624085E-46, 0.30000000000000004, 16777217.0, 16777219.0, -2.5e-40};
    for (int k = 0; k < ds.length; k++) {
      double d = ds[k];
      float n1 = narrowSum(d, 0.0), n2 = narrowSum(d, d);
      double w = widenProduct((float) d, 3f);
      System.out.println("double " + k + ": " + Float.floatToIntBits(n1) + " " + Float.floatToIntBits(n2) + " "
                         + Double.doubleToLongBits(w) + " " + Float.floatToIntBits((float) (d * 2)) + " "
                         + Double.doubleToLongBits((float) d + 0.0) + " " + ((float) d == d) + " " + (int) (float) d);
    }
  }
}
