// What the Java virtual machine computes for every operation the tree
// optimiser folds, over the edge operands of each type.  Prints one line
// per case: "<kind><operation> <a> <b> <result>" (b is "-" for unary
// operations); floats and doubles print as the decimal of their raw bits,
// booleans as 1 or 0, an operation that throws as "throws".  Operands are
// parsed at run time, so javac folds nothing.
//
// Operations: add sub mul div rem and or xor shl shr ushr (Java's + - * /
// % & | ^ << >> >>>), eq ne lt le gt ge (the comparisons), ueq une ult ule
// ugt uge (the comparison that holds for unordered operands too: !(a >= b)
// for ult and so on), neg, and the conversions 2b 2c 2s 2i 2l 2f 2d.
public class TreeFoldOracle {
  static final String[] INTS = {"-2147483648", "2147483647", "-1", "0", "1", "7", "-8", "65536"};
  static final String[] LONGS = {"-9223372036854775808", "9223372036854775807", "-1", "0", "1", "7",
                                 "4294967296", "-4294967297"};
  static final String[] FLOATS = {"NaN", "Infinity", "-Infinity", "0.0", "-0.0", "1.0", "-1.5",
                                  "3.4028235E38", "1.4E-45", "16777217.0", "2.5E9"};
  static final String[] DOUBLES = {"NaN", "Infinity", "-Infinity", "0.0", "-0.0", "1.0", "-1.5",
                                   "1.7976931348623157E308", "4.9E-324", "9.223372036854775807E18",
                                   "3.0E10"};
  static final String[] DISTANCES = {"0", "1", "31", "32", "33", "63", "64", "-1", "-33"};
  static final String[] ARITH = {"add", "sub", "mul", "div", "rem"};
  static final String[] BITS = {"and", "or", "xor"};
  static final String[] SHIFTS = {"shl", "shr", "ushr"};
  static final String[] COMPARE = {"eq", "ne", "lt", "le", "gt", "ge"};
  static final String[] UCOMPARE = {"ueq", "une", "ult", "ule", "ugt", "uge"};

  static final StringBuilder out = new StringBuilder();

  static String b(boolean x) { return x ? "1" : "0"; }
  static String f(float x) { return Integer.toString(Float.floatToRawIntBits(x)); }
  static String d(double x) { return Long.toString(Double.doubleToRawLongBits(x)); }
  static String fc(float x) { return Integer.toString(Float.floatToIntBits(x)); }
  static String dc(double x) { return Long.toString(Double.doubleToLongBits(x)); }

  static void line(String op, String a, String bb, String r) {
    out.append(op).append(' ').append(a).append(' ').append(bb).append(' ').append(r).append('\n');
  }

  static String intOp(String op, int a, int c) {
    switch (op) {
      case "add": return Integer.toString(a + c);
      case "sub": return Integer.toString(a - c);
      case "mul": return Integer.toString(a * c);
      case "div": return c == 0 ? "throws" : Integer.toString(a / c);
      case "rem": return c == 0 ? "throws" : Integer.toString(a % c);
      case "and": return Integer.toString(a & c);
      case "or": return Integer.toString(a | c);
      case "xor": return Integer.toString(a ^ c);
      case "shl": return Integer.toString(a << c);
      case "shr": return Integer.toString(a >> c);
      case "ushr": return Integer.toString(a >>> c);
      case "eq": return b(a == c);
      case "ne": return b(a != c);
      case "lt": return b(a < c);
      case "le": return b(a <= c);
      case "gt": return b(a > c);
      default: return b(a >= c);
    }
  }

  static String longOp(String op, long a, long c) {
    switch (op) {
      case "add": return Long.toString(a + c);
      case "sub": return Long.toString(a - c);
      case "mul": return Long.toString(a * c);
      case "div": return c == 0 ? "throws" : Long.toString(a / c);
      case "rem": return c == 0 ? "throws" : Long.toString(a % c);
      case "and": return Long.toString(a & c);
      case "or": return Long.toString(a | c);
      case "xor": return Long.toString(a ^ c);
      case "eq": return b(a == c);
      case "ne": return b(a != c);
      case "lt": return b(a < c);
      case "le": return b(a <= c);
      case "gt": return b(a > c);
      default: return b(a >= c);
    }
  }

  static String longShift(String op, long a, int c) {
    switch (op) {
      case "shl": return Long.toString(a << c);
      case "shr": return Long.toString(a >> c);
      default: return Long.toString(a >>> c);
    }
  }

  static String floatOp(String op, float a, float c) {
    switch (op) {
      case "add": return fc(a + c);
      case "sub": return fc(a - c);
      case "mul": return fc(a * c);
      case "div": return fc(a / c);
      case "rem": return fc(a % c);
      case "eq": return b(a == c);
      case "ne": return b(a != c);
      case "lt": return b(a < c);
      case "le": return b(a <= c);
      case "gt": return b(a > c);
      case "ge": return b(a >= c);
      case "ueq": return b(!(a < c || a > c));
      case "une": return b(!(a == c));
      case "ult": return b(!(a >= c));
      case "ule": return b(!(a > c));
      case "ugt": return b(!(a <= c));
      default: return b(!(a < c));
    }
  }

  static String doubleOp(String op, double a, double c) {
    switch (op) {
      case "add": return dc(a + c);
      case "sub": return dc(a - c);
      case "mul": return dc(a * c);
      case "div": return dc(a / c);
      case "rem": return dc(a % c);
      case "eq": return b(a == c);
      case "ne": return b(a != c);
      case "lt": return b(a < c);
      case "le": return b(a <= c);
      case "gt": return b(a > c);
      case "ge": return b(a >= c);
      case "ueq": return b(!(a < c || a > c));
      case "une": return b(!(a == c));
      case "ult": return b(!(a >= c));
      case "ule": return b(!(a > c));
      case "ugt": return b(!(a <= c));
      default: return b(!(a < c));
    }
  }

  public static void main(String[] args) {
    for (String sa : INTS) {
      int a = Integer.parseInt(sa);
      for (String[] ops : new String[][] {ARITH, BITS, COMPARE})
        for (String op : ops)
          for (String sc : INTS) line("i" + op, sa, sc, intOp(op, a, Integer.parseInt(sc)));
      for (String op : SHIFTS)
        for (String sc : DISTANCES) line("i" + op, sa, sc, intOp(op, a, Integer.parseInt(sc)));
      line("ineg", sa, "-", Integer.toString(-a));
      line("i2b", sa, "-", Integer.toString((byte) a));
      line("i2c", sa, "-", Integer.toString((char) a));
      line("i2s", sa, "-", Integer.toString((short) a));
      line("i2l", sa, "-", Long.toString((long) a));
      line("i2f", sa, "-", fc((float) a));
      line("i2d", sa, "-", dc((double) a));
    }
    for (String sa : LONGS) {
      long a = Long.parseLong(sa);
      for (String[] ops : new String[][] {ARITH, BITS, COMPARE})
        for (String op : ops)
          for (String sc : LONGS) line("l" + op, sa, sc, longOp(op, a, Long.parseLong(sc)));
      for (String op : SHIFTS)
        for (String sc : DISTANCES) line("l" + op, sa, sc, longShift(op, a, Integer.parseInt(sc)));
      line("lneg", sa, "-", Long.toString(-a));
      line("l2i", sa, "-", Integer.toString((int) a));
      line("l2f", sa, "-", fc((float) a));
      line("l2d", sa, "-", dc((double) a));
    }
    for (String sa : FLOATS) {
      float a = Float.parseFloat(sa);
      for (String[] ops : new String[][] {ARITH, COMPARE, UCOMPARE})
        for (String op : ops)
          for (String sc : FLOATS) line("f" + op, f(a), f(Float.parseFloat(sc)), floatOp(op, a, Float.parseFloat(sc)));
      line("fneg", f(a), "-", fc(-a));
      line("f2i", f(a), "-", Integer.toString((int) a));
      line("f2l", f(a), "-", Long.toString((long) a));
      line("f2d", f(a), "-", dc((double) a));
    }
    for (String sa : DOUBLES) {
      double a = Double.parseDouble(sa);
      for (String[] ops : new String[][] {ARITH, COMPARE, UCOMPARE})
        for (String op : ops)
          for (String sc : DOUBLES) line("d" + op, d(a), d(Double.parseDouble(sc)), doubleOp(op, a, Double.parseDouble(sc)));
      line("dneg", d(a), "-", dc(-a));
      line("d2i", d(a), "-", Integer.toString((int) a));
      line("d2l", d(a), "-", Long.toString((long) a));
      line("d2f", d(a), "-", fc((float) a));
    }
    System.out.print(out);
  }
}
