// Narrowing and widening conversions between every pair of byte, short,
// char, int, long, float and double, in chains of two and three casts, from
// values read at run time and from constants the optimiser can fold.
public class CastPairs {
  static int[] ints = {0, 1, -1, 127, 128, -128, -129, 255, 256, 32767, 32768, -32768, -32769, 65535, 65536,
                       0x7fffffff, 0x80000000, 0x12345678, 0xfedcba98, 0x00ff8000, 16777217, -16777217};
  static long[] longs = {0L, -1L, 0xffL, 0xff80L, 0x8000L, 0x7fffffffL, 0x80000000L, 0xffffffffL, 0x100000000L,
                         Long.MIN_VALUE, Long.MAX_VALUE, 0x123456789abcdefL, -0x123456789abcdefL, 9007199254740993L};
  static double[] doubles = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 127.9, 128.5, -128.5, -129.0, 32767.5, 32768.0,
                             -32769.0, 65535.9, 65536.2, 2147483647.5, 2147483648.0, -2147483649.0, 1e10, -1e10,
                             9.3e18, -9.3e18, 1e30, 16777217.0, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0};

  static String narrow(int v) {
    return (byte) v + " " + (short) v + " " + (int) (char) v + " " + (long) v + " " + (int) (byte) (char) v + " "
        + (int) (char) (byte) v + " " + (int) (char) (short) v + " " + (int) (short) (char) v + " "
        + (short) (byte) v + " " + (byte) (short) v + " " + (long) (char) (byte) v + " " + (long) (byte) v;
  }

  static String viaFloat(int v) {
    return (int) (float) v + " " + (long) (float) v + " " + (int) (double) v + " " + (byte) (float) v + " "
        + (int) (char) (float) v + " " + (short) (double) v + " " + (int) (char) (double) (byte) v;
  }

  static String narrow(long v) {
    return (int) v + " " + (byte) v + " " + (short) v + " " + (int) (char) v + " " + (int) (char) (byte) v + " "
        + (long) (char) (short) v + " " + (long) (int) v + " " + (long) (short) (int) v + " " + (long) (float) v
        + " " + (long) (double) v + " " + (int) (float) v + " " + (long) (char) (long) (byte) v;
  }

  static String fromDouble(double d) {
    float f = (float) d;
    return (int) d + " " + (long) d + " " + (byte) d + " " + (short) d + " " + (int) (char) d + " " + (int) f
        + " " + (long) f + " " + (byte) f + " " + (short) f + " " + (int) (char) f + " " + (long) (double) f + " "
        + (int) (byte) (int) d + " " + (int) (char) (long) d;
  }

  // The same chains on constants: after propagation the optimiser folds them.
  static void constants() {
    int m128 = -128, m1 = -1, big = 0x12348765, c = 0xffff;
    long lm = -129L, lbig = 0x1234567887654321L;
    double dm = -1.5, dbig = 3e9;
    System.out.println("const int: " + (int) (char) (byte) m128 + " " + (int) (char) (byte) m1 + " "
        + (int) (char) (short) big + " " + (int) (short) (char) big + " " + (byte) (char) big + " "
        + (short) (byte) big + " " + (int) (char) c + " " + (short) c + " " + (long) (char) (byte) m128);
    System.out.println("const long: " + (int) (char) (byte) lm + " " + (byte) lm + " " + (short) lbig + " "
        + (int) (char) lbig + " " + (int) lbig + " " + (long) (int) lbig + " " + (long) (short) (char) lbig);
    System.out.println("const double: " + (int) dm + " " + (int) (char) (byte) dm + " " + (int) dbig + " "
        + (long) dbig + " " + (short) dbig + " " + (int) (char) dbig + " " + (int) (char) (int) (byte) dm);
    byte b = (byte) m128;
    char ch = (char) b;
    short s = (short) ch;
    System.out.println("locals: " + b + " " + (int) ch + " " + s + " " + (int) (char) s + " " + (byte) ch);
  }

  // Narrow values in arrays and fields widen with the sign of their type.
  static byte[] bytes = {-128, -1, 0, 1, 127};
  static char[] chars = {0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff};
  static short[] shorts = {-32768, -129, -128, -1, 0, 255, 32767};

  public static void main(String[] args) {
    for (int i = 0; i < ints.length; i++) {
      System.out.println("int " + ints[i] + ": " + narrow(ints[i]));
      System.out.println("  via float: " + viaFloat(ints[i]));
    }
    for (int i = 0; i < longs.length; i++) System.out.println("long " + longs[i] + ": " + narrow(longs[i]));
    for (int i = 0; i < doubles.length; i++) System.out.println("double #" + i + ": " + fromDouble(doubles[i]));
    constants();
    for (int i = 0; i < bytes.length; i++) {
      byte b = bytes[i];
      System.out.println("byte " + b + ": " + (int) (char) b + " " + (short) b + " " + (long) (char) b + " "
          + (int) (char) bytes[i] + " " + (char) b / 2 + " " + ((char) b >> 4) + " " + ((char) b >>> 4));
    }
    for (int i = 0; i < chars.length; i++) {
      char c = chars[i];
      System.out.println("char " + (int) c + ": " + (byte) c + " " + (short) c + " " + (long) c + " "
          + (int) (byte) chars[i] + " " + (short) chars[i] / 2 + " " + ((byte) c >> 1) + " " + ((short) c >>> 28));
    }
    for (int i = 0; i < shorts.length; i++) {
      short s = shorts[i];
      System.out.println("short " + s + ": " + (byte) s + " " + (int) (char) s + " " + (long) (char) s + " "
          + (int) (char) (byte) shorts[i] + " " + (char) s % 1000 + " " + ((char) s >> 3) + " " + (long) (byte) s);
    }
  }
}
