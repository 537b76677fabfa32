// What the JVM computes for the operations that pre-generation hands to the
// run-time routines 1-16: Java long arithmetic and shifts, and Math.pow,
// exp, asin, acos, ceil and floor, over a table of inputs.  One line per
// case: the routine number, the operands and the result, longs in decimal,
// doubles as the hexadecimal bits of their raw long form; "trap" where Java
// throws.
public class RuntimeOracle {
  static final long[] LONGS = {
    0L, 1L, -1L, 2L, -2L, 7L, -7L, 31L, 32L, 33L, 63L, 64L, 65L, -64L, -65L,
    2147483647L, -2147483648L, 4294967296L, 123456789012345L, -987654321098L,
    Long.MAX_VALUE, Long.MIN_VALUE, Long.MAX_VALUE - 1, Long.MIN_VALUE + 1,
  };
  static final double[] DOUBLES = {
    0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, 2.0, -2.5, 3.7, -3.7, 0.1, 10.0, 0.99, -0.99,
    1e-300, 1e300, 709.0, -745.0, 4503599627370497.0, Double.MIN_VALUE, Double.MAX_VALUE,
    Double.NaN, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY,
  };

  static String d(double x) { return Long.toHexString(Double.doubleToRawLongBits(x)); }

  public static void main(String[] args) {
    StringBuilder out = new StringBuilder();
    for (long a : LONGS)
      for (long b : LONGS) {
        out.append("1 " + a + " " + b + " " + (a + b) + "\n");
        out.append("2 " + a + " " + b + " " + (a - b) + "\n");
        out.append("3 " + a + " " + b + " " + (a * b) + "\n");
        out.append("4 " + a + " " + b + " " + (b == 0 ? "trap" : String.valueOf(a / b)) + "\n");
        out.append("5 " + a + " " + b + " " + (b == 0 ? "trap" : String.valueOf(a % b)) + "\n");
        int n = (int) b;
        out.append("6 " + a + " " + n + " " + (a << n) + "\n");
        out.append("7 " + a + " " + n + " " + (a >> n) + "\n");
        out.append("8 " + a + " " + n + " " + (a >>> n) + "\n");
      }
    for (long a : LONGS) {
      out.append("9 " + a + " " + (-a) + "\n");
      out.append("10 " + a + " " + Math.abs(a) + "\n");
    }
    for (double x : DOUBLES) {
      for (double y : DOUBLES) out.append("11 " + d(x) + " " + d(y) + " " + d(Math.pow(x, y)) + "\n");
      out.append("12 " + d(x) + " " + d(Math.exp(x)) + "\n");
      out.append("13 " + d(x) + " " + d(Math.asin(x)) + "\n");
      out.append("14 " + d(x) + " " + d(Math.acos(x)) + "\n");
      out.append("15 " + d(x) + " " + d(Math.ceil(x)) + "\n");
      out.append("16 " + d(x) + " " + d(Math.floor(x)) + "\n");
    }
    System.out.print(out);
  }
}
