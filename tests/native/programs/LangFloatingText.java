// The texts of doubles and floats both ways, as java's: Double.toString
// and Float.toString (the digits java prints, plain from 10^-3 to 10^7,
// d.dddE<n> outside) over values of every exponent -- random bit patterns,
// the powers of ten and of two and their neighbours, the subnormals, the
// limits -- and each text read back by parseDouble / parseFloat to the
// same bits; then the reading of java's syntax: signs, points, exponents,
// type suffixes, hexadecimal forms, blanks around, NaN and Infinity, and
// java's NumberFormatException for the texts that are no number.
public class LangFloatingText {
  static long seed = 0x2545F4914F6CDD1DL;

  static long next() {
    seed ^= seed << 13;
    seed ^= seed >>> 7;
    seed ^= seed << 17;
    return seed;
  }

  static void showDouble(double d) {
    String s = Double.toString(d);
    double back = Double.parseDouble(s);
    boolean same = Double.doubleToLongBits(back) == Double.doubleToLongBits(d);
    System.out.println(s + (same ? "" : " reads back as " + back));
  }

  static void showFloat(float f) {
    String s = Float.toString(f);
    float back = Float.parseFloat(s);
    boolean same = Float.floatToIntBits(back) == Float.floatToIntBits(f);
    System.out.println(s + "f" + (same ? "" : " reads back as " + back));
  }

  static void parse(String s) {
    StringBuffer b = new StringBuffer("\"").append(s).append("\": ");
    try {
      double d = Double.parseDouble(s);
      b.append(d).append(' ').append(Long.toHexString(Double.doubleToLongBits(d)));
    } catch (NumberFormatException e) {
      b.append("double ").append(e.getMessage());
    }
    try {
      float f = Float.valueOf(s).floatValue();
      b.append(" | ").append(f).append(' ').append(Integer.toHexString(Float.floatToIntBits(f)));
    } catch (NumberFormatException e) {
      b.append(" | float ").append(e.getMessage());
    }
    System.out.println(b);
  }

  public static void main(String[] args) {
    // Random patterns: every exponent alike.
    for (int i = 0; i < 400; i++) showDouble(Double.longBitsToDouble(next()));
    for (int i = 0; i < 300; i++) showFloat(Float.intBitsToFloat((int) next()));
    // Values with few digits, where a longer text would show.
    for (int i = 0; i < 200; i++) {
      long r = next();
      double d = (r & 0xFFFFF) / Math.pow(10, (int) ((r >>> 20) & 15)) * Math.pow(10, (int) ((r >>> 24) & 31) - 12);
      showDouble(d);
      showFloat((float) d);
    }
    // The powers of ten and of two, and their neighbours.
    double p = 1e-30;
    for (int i = -30; i <= 30; i++, p *= 10) {
      double ten = Double.parseDouble("1e" + i);
      showDouble(ten);
      showDouble(Double.longBitsToDouble(Double.doubleToLongBits(ten) + 1));
      showDouble(Double.longBitsToDouble(Double.doubleToLongBits(ten) - 1));
      showFloat((float) ten);
    }
    for (int e = -1074; e <= 1023; e += 7) {
      double two = Math.pow(2, e);
      showDouble(two);
      showDouble(Double.longBitsToDouble(Double.doubleToLongBits(two) - 1));
    }
    // The subnormals: random significands below the smallest normal value.
    for (int i = 0; i < 60; i++) {
      long r = next();
      showDouble(Double.longBitsToDouble(r & 0x800FFFFFFFFFFFFFL));
      showFloat(Float.intBitsToFloat((int) r & 0x807FFFFF));
    }
    // The floats' powers of ten and of two with their neighbours.
    for (int i = -45; i <= 38; i++) {
      int ten = Float.floatToIntBits(Float.parseFloat("1e" + i));
      showFloat(Float.intBitsToFloat(ten));
      showFloat(Float.intBitsToFloat(ten + 1));
      showFloat(Float.intBitsToFloat(ten - 1));
    }
    for (int e = -149; e <= 127; e += 2) {
      int two = Float.floatToIntBits((float) Math.pow(2, e));
      showFloat(Float.intBitsToFloat(two));
      showFloat(Float.intBitsToFloat(two - 1));
      showFloat(Float.intBitsToFloat(two + 1));
    }
    double[] edges = {0.0, -0.0, Double.MIN_VALUE, Double.MAX_VALUE, 2.2250738585072014E-308,
                      2.225073858507201E-308, 1e-3, 9.999999999999998E-4, 1e7, 9999999.999999998, 1e23, 2e23,
                      8.41E21, 5e-324, 1.0E-322, 4.35E-322, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 100, 1234567.0,
                      12345678.0, -1.5, 1.7976931348623157E307, 9007199254740993.0, 4.9E-324 * 3,
                      Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN};
    for (int i = 0; i < edges.length; i++) {
      showDouble(edges[i]);
      showFloat((float) edges[i]);
    }
    float[] fedges = {Float.MIN_VALUE, Float.MAX_VALUE, 1.17549435E-38f, 1.1754942E-38f, 1e-3f, 1e7f, 9999999f,
                      0.1f, 0.3f, 16777217f, 3.4e38f, 1.0e10f, 7.0E-45f};
    for (int i = 0; i < fedges.length; i++) showFloat(fedges[i]);
    String[] texts = {"1", "-1", "+1.5", "1.", ".5", "-.5e1", "1e10", "1E+10", "1e-10", "1.5f", "2.5D", "3d", "  7.25  ",
                      "\t1e3\n", "NaN", "-NaN", "+NaN", "Infinity", "-Infinity", "+Infinity", "0x1p3", "0X1.8P1",
                      "-0x.8p-1", "0x1.fffffffffffffp1023", "0x1p-1074", "0x1.0000000000000800000001p0", "1e400",
                      "-1e400", "1e-400", "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324",
                      "1.00000017881393432617187499", "1.000000178813934326171875", "3.4028236e38", "1.4e-45",
                      "0.1000000000000000055511151231257827021181583404541015625", "00012.5000", "-0", "0e99999",
                      "", "   ", "abc", "1e", "1e+", ".", "-", "+.e1", "1.5ff", "0x1.8", "0x", "0xp1", "nan", "inf",
                      "Infinityx", "NaNd", "1_0", "1,5", "1e1.5", "--1", "0x1p1.5", "1 2", "\u0661"};
    for (int i = 0; i < texts.length; i++) parse(texts[i]);
    try {
      Double.parseDouble(null);
      System.out.println("null read");
    } catch (NullPointerException e) {
      System.out.println("null: NullPointerException");
    }
    System.out.println(new Double("2.5").doubleValue() + Double.valueOf("0.25").doubleValue() + " "
                       + new Float(" 1.75 ").floatValue() + " " + Double.valueOf(1.5).doubleValue());
  }
}
