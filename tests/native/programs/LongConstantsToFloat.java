// Long constants converted to float and double inside an expression whose
// other operand is already in a register.  A long local set to a constant
// reaches the conversion as the constant itself; the conversion must not
// need the register pair the other operand holds, in a method without long
// variables.  The values test the rounding of the conversion: beyond the
// float's and the double's significand, halfway cases and the extremes.
public class LongConstantsToFloat {
  static int floatTimes(int n) {
    int i = n;
    long j = 0L;
    i *= (int) (float) j;
    return i;
  }

  static int doubleTimes(int n) {
    int i = n;
    long j = 5L;
    i *= (int) (double) j;
    return i;
  }

  static int floatPlus(int n) {
    int i = n;
    long j = -7L;
    i += (int) (float) j;
    return i;
  }

  static int charOfSum(int n) {
    int i = n;
    long j = 3L;
    i *= ((char) (Math.abs(-2.5f) + ((float) j)));
    return i;
  }

  static int bitsOfFloat(int n, long k) {
    int i = n;
    long j = 16777217L;  // 2^24 + 1: halfway, rounds to even
    i ^= Float.floatToIntBits((float) j);
    return i + (int) k;
  }

  static int bitsOfFloatAbove(int n) {
    int i = n;
    long j = 16777219L;  // 2^24 + 3: halfway, rounds up to even
    i ^= Float.floatToIntBits((float) j);
    return i;
  }

  static long bitsOfDouble(int n) {
    int i = n;
    long j = 9007199254740993L;  // 2^53 + 1
    return i ^ Double.doubleToLongBits((double) j);
  }

  static long bitsOfMax(int n) {
    int i = n;
    long j = Long.MAX_VALUE;
    return i + Double.doubleToLongBits((double) j) + Float.floatToIntBits((float) j);
  }

  static long bitsOfMin(int n) {
    int i = n;
    long j = Long.MIN_VALUE;
    return i * 3 + Double.doubleToLongBits((double) j) + Float.floatToIntBits((float) j);
  }

  static long bitsOfNegative(int n) {
    int i = n;
    long j = -1234567890123456789L;
    return i - Double.doubleToLongBits((double) j) - Float.floatToIntBits((float) j);
  }

  static long mixed(int n) {
    int i = n;
    long j = 0L, h = 0;
    i *= ((char) (Math.abs(0.0f) + ((float) j)));
    return h * 31 + 17 * i + 19 * j;
  }

  public static void main(String[] args) {
    int[] ns = {0, 1, 4, -9, 123456789};
    for (int k = 0; k < ns.length; k++) {
      int n = ns[k];
      System.out.println(floatTimes(n) + " " + doubleTimes(n) + " " + floatPlus(n) + " " + charOfSum(n));
      System.out.println(bitsOfFloat(n, k) + " " + bitsOfFloatAbove(n) + " " + bitsOfDouble(n));
      System.out.println(bitsOfMax(n) + " " + bitsOfMin(n) + " " + bitsOfNegative(n) + " " + mixed(n));
    }
  }
}
