// The JVM's answers for the constant-arithmetic table of Calc_test: one line
// per case, "op type a b result".  Types: B byte, S short, I int, J long,
// F float, D double; integers print in decimal, reals as their raw bits in
// hexadecimal (so -0.0 and the infinities are exact).  Conversions print
// as "conv FT a - result" (F the source type, T the target; C is char).
public class CalcOracle {
  static final int[] INTS = {0, 1, -1, 2, 3, -3, 7, -7, 100, -100, 127, -128, 255, 32767, -32768, 65535,
      0x7FFFFFFF, 0x80000000, 0x7FFFFFFE, 0x12345678, 31, 32, 33, 63, 64};
  static final long[] LONGS = {0L, 1L, -1L, 3L, -3L, 7L, -7L, 0x7FFFFFFFL, 0x80000000L, -0x80000000L,
      Long.MAX_VALUE, Long.MIN_VALUE, 0x123456789ABCDEFL, 63L, 64L, 65L};
  static final double[] DOUBLES = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 3.0, 1e10, -1e10, 1e300, 3e38, 4e38,
      2147483647.5, 2147483648.0, -2147483649.0, 9.3e18, -9.3e18, 1.0 / 3, Double.MIN_VALUE,
      Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN, 16777217.0};

  static final StringBuilder out = new StringBuilder();

  static void line(String op, String t, String a, String b, String r) {
    out.append(op).append(' ').append(t).append(' ').append(a).append(' ').append(b).append(' ').append(r).append('\n');
  }

  static String f(float x) { return "0x" + Integer.toHexString(Float.floatToRawIntBits(x)); }
  static String d(double x) { return "0x" + Long.toHexString(Double.doubleToRawLongBits(x)); }
  static String b(boolean x) { return x ? "1" : "0"; }

  static void ints(String t, long lo, long hi) {
    for (int x : INTS) {
      if (x < lo || x > hi) continue;
      for (int y : INTS) {
        if (y < lo || y > hi) continue;
        String a = Integer.toString(x), c = Integer.toString(y);
        int add = x + y, sub = x - y, mul = x * y;
        if (t.equals("B")) { add = (byte) add; sub = (byte) sub; mul = (byte) mul; }
        if (t.equals("S")) { add = (short) add; sub = (short) sub; mul = (short) mul; }
        line("add", t, a, c, Integer.toString(add));
        line("sub", t, a, c, Integer.toString(sub));
        line("mul", t, a, c, Integer.toString(mul));
        if (y != 0) {
          int q = x / y, r = x % y;
          if (t.equals("B")) q = (byte) q;
          if (t.equals("S")) q = (short) q;
          line("div", t, a, c, Integer.toString(q));
          line("rem", t, a, c, Integer.toString(r));
        }
        line("and", t, a, c, Integer.toString(x & y));
        line("or", t, a, c, Integer.toString(x | y));
        line("xor", t, a, c, Integer.toString(x ^ y));
        line("lt", t, a, c, b(x < y));
        line("le", t, a, c, b(x <= y));
        line("eq", t, a, c, b(x == y));
        line("ne", t, a, c, b(x != y));
        line("gt", t, a, c, b(x > y));
        line("ge", t, a, c, b(x >= y));
        if (t.equals("I")) {
          line("ult", t, a, c, b(Integer.compareUnsigned(x, y) < 0));
          line("uge", t, a, c, b(Integer.compareUnsigned(x, y) >= 0));
          if (y >= 0 && y <= 64) {
            line("shl", t, a, c, Integer.toString(x << y));
            line("sar", t, a, c, Integer.toString(x >> y));
            line("shr", t, a, c, Integer.toString(x >>> y));
          }
        }
      }
    }
  }

  static void longs() {
    for (long x : LONGS)
      for (long y : LONGS) {
        String a = Long.toString(x), c = Long.toString(y), t = "J";
        line("add", t, a, c, Long.toString(x + y));
        line("sub", t, a, c, Long.toString(x - y));
        line("mul", t, a, c, Long.toString(x * y));
        if (y != 0) {
          line("div", t, a, c, Long.toString(x / y));
          line("rem", t, a, c, Long.toString(x % y));
        }
        line("and", t, a, c, Long.toString(x & y));
        line("xor", t, a, c, Long.toString(x ^ y));
        line("lt", t, a, c, b(x < y));
        line("eq", t, a, c, b(x == y));
        // No unsigned comparison of longs: the object model has no 8-byte
        // unsigned values (Java has none).
        if (y >= 0 && y <= 65) {
          line("shl", t, a, c, Long.toString(x << y));
          line("sar", t, a, c, Long.toString(x >> y));
          line("shr", t, a, c, Long.toString(x >>> y));
        }
      }
  }

  static void reals() {
    for (double x : DOUBLES)
      for (double y : DOUBLES) {
        String a = d(x), c = d(y);
        line("add", "D", a, c, d(x + y));
        line("sub", "D", a, c, d(x - y));
        line("mul", "D", a, c, d(x * y));
        line("div", "D", a, c, d(x / y));
        line("rem", "D", a, c, d(x % y));
        line("lt", "D", a, c, b(x < y));
        line("le", "D", a, c, b(x <= y));
        line("eq", "D", a, c, b(x == y));
        line("ne", "D", a, c, b(x != y));
        float fx = (float) x, fy = (float) y;
        a = f(fx);
        c = f(fy);
        line("add", "F", a, c, f(fx + fy));
        line("sub", "F", a, c, f(fx - fy));
        line("mul", "F", a, c, f(fx * fy));
        line("div", "F", a, c, f(fx / fy));
        line("rem", "F", a, c, f(fx % fy));
        line("lt", "F", a, c, b(fx < fy));
        line("eq", "F", a, c, b(fx == fy));
      }
  }

  static void conversions() {
    for (double x : DOUBLES) {
      float fx = (float) x;
      line("conv", "DI", d(x), "-", Integer.toString((int) x));
      line("conv", "DJ", d(x), "-", Long.toString((long) x));
      line("conv", "DF", d(x), "-", f((float) x));
      line("conv", "FI", f(fx), "-", Integer.toString((int) fx));
      line("conv", "FJ", f(fx), "-", Long.toString((long) fx));
      line("conv", "FD", f(fx), "-", d((double) fx));
    }
    for (int x : INTS) {
      String a = Integer.toString(x);
      line("conv", "IB", a, "-", Integer.toString((byte) x));
      line("conv", "IS", a, "-", Integer.toString((short) x));
      line("conv", "IC", a, "-", Integer.toString((char) x));
      line("conv", "IJ", a, "-", Long.toString((long) x));
      line("conv", "IF", a, "-", f((float) x));
      line("conv", "ID", a, "-", d((double) x));
    }
    for (long x : LONGS) {
      String a = Long.toString(x);
      line("conv", "JI", a, "-", Integer.toString((int) x));
      line("conv", "JF", a, "-", f((float) x));
      line("conv", "JD", a, "-", d((double) x));
    }
  }

  public static void main(String[] args) {
    ints("B", -128, 127);
    ints("S", -32768, 32767);
    ints("I", Integer.MIN_VALUE, Integer.MAX_VALUE);
    longs();
    reals();
    conversions();
    System.out.print(out);
  }
}
