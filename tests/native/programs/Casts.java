// Narrowing and widening casts between every pair of the primitive types
// byte, short, char, int, long, float and double, each applied to edge
// values of the source type (the limits, around them, -1, the sign bits,
// fractions, NaN, the infinities), also chained casts such as
// (int) (char) (byte) v, and casts inside arithmetic.
public class Casts {
  static String fromByte(byte v) {
    return v + ": s" + (short) v + " c" + (int) (char) v + " i" + (int) v + " l" + (long) v + " f" + (float) v + " d"
           + (double) v;
  }

  static String fromShort(short v) {
    return v + ": b" + (byte) v + " c" + (int) (char) v + " i" + (int) v + " l" + (long) v + " f" + (float) v + " d"
           + (double) v;
  }

  static String fromChar(char v) {
    return (int) v + ": b" + (byte) v + " s" + (short) v + " i" + (int) v + " l" + (long) v + " f" + (float) v + " d"
           + (double) v;
  }

  static String fromInt(int v) {
    return v + ": b" + (byte) v + " s" + (short) v + " c" + (int) (char) v + " l" + (long) v + " f" + (float) v + " d"
           + (double) v;
  }

  static String fromLong(long v) {
    return v + ": b" + (byte) v + " s" + (short) v + " c" + (int) (char) v + " i" + (int) v + " f" + (float) v + " d"
           + (double) v;
  }

  static String fromFloat(float v) {
    return v + ": b" + (byte) v + " s" + (short) v + " c" + (int) (char) v + " i" + (int) v + " l" + (long) v + " d"
           + (double) v;
  }

  static String fromDouble(double v) {
    return v + ": b" + (byte) v + " s" + (short) v + " c" + (int) (char) v + " i" + (int) v + " l" + (long) v + " f"
           + (float) v;
  }

  static String chains(int v) {
    return v + ": " + (int) (char) (byte) v + " " + (int) (short) (char) v + " " + (int) (byte) (char) v + " "
           + (int) (char) (short) v + " " + (long) (char) (byte) v + " " + (int) (byte) (short) v + " "
           + (double) (char) (byte) v + " " + (float) (short) (byte) v + " " + (long) (int) (long) v + " "
           + (byte) (long) (double) v + " " + (char) (int) (float) (65 + (v & 15));
  }

  public static void main(String[] args) {
    byte[] bytes = {0, 1, -1, 127, -128, 64, -65};
    for (int i = 0; i < bytes.length; i++) System.out.println("byte " + fromByte(bytes[i]));
    short[] shorts = {0, 1, -1, 127, 128, -129, 255, 256, 32767, -32768, 0x7f80, -0x7f81};
    for (int i = 0; i < shorts.length; i++) System.out.println("short " + fromShort(shorts[i]));
    char[] chars = {0, 1, 'A', 127, 128, 255, 256, 0x7fff, 0x8000, 0xff80, 0xffff};
    for (int i = 0; i < chars.length; i++) System.out.println("char " + fromChar(chars[i]));
    int[] ints = {0, 1, -1, 127, 128, -129, 255, 32767, 32768, 65535, 65536, -32769, 16777216, 16777217, 0x7fffffff,
                  0x80000000, 0x12345678, -0x12345678, 0x7fffffc0, 0x7fffffbf};
    for (int i = 0; i < ints.length; i++) System.out.println("int " + fromInt(ints[i]));
    long[] longs = {0, 1, -1, 0xffffffffL, 0x80000000L, -0x80000001L, 0x123456789abcdefL, Long.MAX_VALUE,
                    Long.MIN_VALUE, 9007199254740993L, -9007199254740993L, 0x7fffff7fffffffffL, 0xff00ff00ff00ff80L};
    for (int i = 0; i < longs.length; i++) System.out.println("long " + fromLong(longs[i]));
    float[] floats = {0f, -0f, 0.5f, -0.5f, 1.99f, -1.99f, 127.9f, 128.5f, -128.5f, 65535.9f, 65536f, 2.1474836E9f,
                      -2.1474839E9f, 9.223372E18f, 1e20f, -1e20f, Float.MAX_VALUE, Float.MIN_VALUE, 1f / 0, -1f / 0,
                      0f / 0, 3e-39f};
    for (int i = 0; i < floats.length; i++) System.out.println("float " + fromFloat(floats[i]));
    double[] doubles = {0, -0.0, 0.9999999999999999, -0.9999999999999999, 2.5, -2.5, 255.75, -32768.5, 65535.99,
                        2147483647.9, -2147483648.9, 2147483648.0, 4294967296.5, 9.223372036854776E18, -1e19,
                        Double.MAX_VALUE, Double.MIN_VALUE, 1.0 / 0, -1.0 / 0, 0.0 / 0, 3.4028235677973366E38,
                        3.4028236e38, 1e-46, 16777217.0, 0.1};
    for (int i = 0; i < doubles.length; i++) System.out.println("double " + fromDouble(doubles[i]));
    int[] chainValues = {-128, -1, 0, 127, 128, 255, -129, 32768, -32769, 65535, 65536, 0x89abcdef};
    for (int i = 0; i < chainValues.length; i++) System.out.println("chain " + chains(chainValues[i]));
    byte b = (byte) 200;
    short s = (short) (b * b);
    char c = (char) (b + s);
    int n = (int) (c * 1000L);
    long l = (long) (n * 3.5);
    float f = (float) l / 7;
    double d = f * (double) b;
    System.out.println("mixed " + b + " " + s + " " + (int) c + " " + n + " " + l + " " + f + " " + d + " "
                       + (int) (f * 1e10f) + " " + (byte) (c >> 4) + " " + (char) (b & 0xff) + (char) 66 + " "
                       + (short) (c + c) + " " + (long) (float) Long.MAX_VALUE + " " + (int) (double) Integer.MIN_VALUE);
  }
}
