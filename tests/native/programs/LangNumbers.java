// The library's numbers as java's: the text of floats and doubles (a
// float concatenated, printed, appended is the float's own shortest text),
// their bits and comparisons, the wrappers (Integer, Long, Short, Byte,
// Float, Double: values, equals, hashCode, compareTo), parsing with every
// radix and java's NumberFormatException messages, toString in radixes,
// toHexString, toOctalString, toBinaryString, Math.round, floor, ceil,
// sqrt, abs, min and max at their edges.
public class LangNumbers {
  static void parse(String what, String s, int radix) {
    StringBuffer b = new StringBuffer(what).append(" \"").append(s).append("\"/").append(radix).append(": ");
    try {
      b.append(Integer.parseInt(s, radix));
    } catch (NumberFormatException e) {
      b.append("int ").append(e.getMessage());
    }
    b.append(" | ");
    try {
      b.append(Long.parseLong(s, radix));
    } catch (NumberFormatException e) {
      b.append("long ").append(e.getMessage());
    }
    b.append(" | ");
    try {
      b.append(Short.parseShort(s, radix));
    } catch (NumberFormatException e) {
      b.append("short ").append(e.getMessage());
    }
    b.append(" | ");
    try {
      b.append(Byte.parseByte(s, radix));
    } catch (NumberFormatException e) {
      b.append("byte ").append(e.getMessage());
    }
    System.out.println(b);
  }

  static final float[] FLOATS = {0.0f, -0.0f, 0.1f, 0.2f, 0.3f, 1.0f / 3, 2.0f / 3, 1e7f, 9999999f, 1.0e-3f, 9.999e-4f,
                                 3.4028235e38f, 1.4e-45f, 1.17549435e-38f, 16777216f, 16777217f, 123456.79f, -2.5e-8f,
                                 100f, 1e10f, 0.5f, 3.1415927f, 1.0f / 0, -1.0f / 0, 0.0f / 0};
  static final double[] DOUBLES = {0.0, -0.0, 0.1, 0.2, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 1e7, 9999999.999, 1e-3, 9.99e-4,
                                   Double.MAX_VALUE, 2.2250738585072014E-308, 4.9e-322, 1e21, 123456789.125,
                                   -2.5e-8, 100, 1e100, 0.5, Math.PI, Math.E, 1.0 / 0, -1.0 / 0, 0.0 / 0,
                                   4503599627370497.0, 9007199254740993.0, 0.49999999999999994, -0.5, 2.5, -2.5};

  public static void main(String[] args) {
    for (int i = 0; i < FLOATS.length; i++) {
      float f = FLOATS[i];
      System.out.println("f " + f + " " + Float.toString(f) + " " + String.valueOf(f) + " " + new Float(f) + " "
                         + Integer.toHexString(Float.floatToIntBits(f)) + " " + (double) f + " " + Math.round(f)
                         + " " + (f * 3) + " " + (f + 0.25f) + " " + (int) f + " " + (long) f);
      System.out.print(f);
      System.out.print(' ');
      System.out.println(-f);
    }
    for (int i = 0; i < DOUBLES.length; i++) {
      double d = DOUBLES[i];
      long bits = Double.doubleToLongBits(d);
      System.out.println("d " + d + " " + Double.toString(d) + " " + new Double(d) + " " + Long.toHexString(bits) + " "
                         + (Double.longBitsToDouble(bits) == d) + " " + (float) d + " round " + Math.round(d) + " floor "
                         + Math.floor(d) + " ceil " + Math.ceil(d) + " sqrt " + Math.sqrt(d) + " abs " + Math.abs(d));
    }
    double[] roots = {2, 3, 5, 10, 1e-300, 1e300, 0.5, 144, 1.0000000000000002, 4.9e-324, -1, -0.0};
    for (int i = 0; i < roots.length; i++) System.out.println("sqrt " + roots[i] + " = " + Math.sqrt(roots[i]));
    double[] rounds = {9.223372036854776E18, -9.223372036854776E18, 1e19, -1e19, 2147483647.5, 0.5, -0.5,
                       -0.49999999999999994, 1.5, -1.5, 4503599627370496.0 + 1};
    for (int i = 0; i < rounds.length; i++)
      System.out.println("round " + rounds[i] + " " + Math.round(rounds[i]) + " " + Math.round((float) rounds[i]));
    System.out.println(Float.intBitsToFloat(0x3f800000) + " " + Float.intBitsToFloat(0x7f800000) + " "
                       + Float.intBitsToFloat(0xff800001) + " " + Float.intBitsToFloat(1) + " "
                       + Double.longBitsToDouble(0x3ff8000000000000L) + " " + Double.longBitsToDouble(1L));
    System.out.println(Float.compare(0.0f, -0.0f) + " " + Float.compare(Float.NaN, 1f) + " "
                       + Double.compare(-0.0, 0.0) + " " + Double.compare(Double.NaN, Double.NaN) + " "
                       + new Double(0.0).equals(new Double(-0.0)) + " " + new Double(Double.NaN).equals(new Double(0.0 / 0))
                       + " " + (Double.NaN == Double.NaN) + " " + new Float(1.5f).hashCode() + " " + new Double(1.5).hashCode());
    System.out.println(Math.min(-0.0, 0.0) + " " + Math.max(-0.0, 0.0) + " " + Math.min(0.0f, -0.0f) + " "
                       + Math.max(Float.NaN, 1f) + " " + Math.abs(-0.0f) + " " + Math.abs(Integer.MIN_VALUE) + " "
                       + Math.abs(Long.MIN_VALUE) + " " + Math.min(3L, -4L) + " " + Math.max(-7, -8));

    int[] ints = {0, 1, -1, 255, -256, Integer.MAX_VALUE, Integer.MIN_VALUE, 123456789};
    for (int i = 0; i < ints.length; i++) {
      int v = ints[i];
      System.out.println("i " + v + " hex " + Integer.toHexString(v) + " oct " + Integer.toOctalString(v) + " bin "
                         + Integer.toBinaryString(v) + " r36 " + Integer.toString(v, 36) + " r2 " + Integer.toString(v, 2)
                         + " r99 " + Integer.toString(v, 99) + " " + new Integer(v).hashCode() + " "
                         + new Integer(v).compareTo(new Integer(7)) + " " + new Integer(v).equals(new Integer(v)) + " "
                         + new Integer(v).byteValue() + " " + new Integer(v).shortValue() + " " + new Integer(v).doubleValue());
    }
    long[] longs = {0, -1, 1L << 63, Long.MAX_VALUE, 0xdeadbeefcafeL, -1234567890123L};
    for (int i = 0; i < longs.length; i++) {
      long v = longs[i];
      System.out.println("l " + v + " hex " + Long.toHexString(v) + " oct " + Long.toOctalString(v) + " bin "
                         + Long.toBinaryString(v) + " r36 " + Long.toString(v, 36) + " " + new Long(v).hashCode() + " "
                         + new Long(v).compareTo(new Long(0)) + " " + new Long(v).intValue() + " " + new Long(v).floatValue());
    }
    System.out.println(new Short((short) -5) + " " + new Short((short) 7).compareTo(new Short((short) -9)) + " "
                       + new Byte((byte) -128).hashCode() + " " + new Byte((byte) 3).equals(new Byte((byte) 3)) + " "
                       + new Byte((byte) 3).equals(new Short((short) 3)) + " " + Short.MIN_VALUE + " " + Byte.MAX_VALUE);

    String[] texts = {"0", "-0", "+0", "42", "-42", "+42", "2147483647", "2147483648", "-2147483648", "-2147483649",
                      "9223372036854775807", "9223372036854775808", "-9223372036854775808", "", "-", "+", "1a", " 1",
                      "007", "32767", "32768", "-129", "127", "99999999999999999999"};
    for (int i = 0; i < texts.length; i++) parse("dec", texts[i], 10);
    String[] other = {"ff", "FF", "-80", "7fffffff", "80000000", "zz", "Zz", "g", "11111111", "-10000000"};
    int[] radixes = {16, 36, 2, 8};
    for (int i = 0; i < other.length; i++)
      for (int k = 0; k < radixes.length; k++) parse("radix", other[i], radixes[k]);
    parse("radix 1", "1", 1);
    parse("radix 37", "1", 37);
    try {
      Integer.parseInt(null);
    } catch (NumberFormatException e) {
      System.out.println("null: " + e.getMessage());
    }
    System.out.println(Integer.valueOf("-17").intValue() + Long.valueOf("99").longValue() + " " + new Integer("12")
                       + " " + Short.valueOf("-3") + " " + Byte.parseByte("-128") + " " + Short.parseShort("7f", 16));
  }
}
