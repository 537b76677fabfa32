// double sums, products and quotients whose operands are bounded
// (integers and floats converted, constants, square roots, absolute values,
// joins of such values) at the bounds, just past them, and with zeros,
// infinities and NaN as operands.  Each expression is also scaled within
// the same expression, down by 2^-1 and up by 2^200: a value beyond the
// double range, or below its normal range with more bits than a denormal
// keeps, shows there unless it became java's double first.
public class BoundedDoubles {
  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  static void intTimesLarge(int i, double scale) {
    show("intTimesLarge 0 " + i + " " + scale, (i * 3.348464397457085E+299) * scale);
    show("intTimesLarge 1 " + i + " " + scale, (i * 1.6742321987285425E+299) * scale);
    show("intTimesLarge 2 " + i + " " + scale, (i * 8.3711609936427125E+298) * scale);
    show("intTimesLarge 3 " + i + " " + scale, (i * 4.1855804968213563E+298) * scale);
    show("intTimesLarge 4 " + i + " " + scale, (i * 4.1855804968213493E+298) * scale);
    show("intTimesLarge 5 " + i + " " + scale, (i * 2.0927902484106781E+298) * scale);
    show("intTimesLarge 6 " + i + " " + scale, (-8.3711609936427125E+298 * i) * scale);
    show("intTimesLarge 7 " + i + " " + scale, (i * 1.7144137714980275E+302) * scale);
    show("intTimesLarge 8 " + i + " " + scale, (i * 1.9958403095347196E+292) * scale);
  }

  static void intTimesSmall(int i, double scale) {
    show("intTimesSmall 0 " + i + " " + scale, (i * 2.2250738585072014E-308) * scale);
    show("intTimesSmall 1 " + i + " " + scale, (i * 2.4475812443579217E-308) * scale);
    show("intTimesSmall 2 " + i + " " + scale, (i * 1.223790622178961E-308) * scale);
    show("intTimesSmall 3 " + i + " " + scale, (i * 1.1034378113E-313) * scale);
    show("intTimesSmall 4 " + i + " " + scale, (i * 4.9E-324) * scale);
    show("intTimesSmall 5 " + i + " " + scale, (i * 3.110878728344063E-302) * scale);
    show("intTimesSmall 6 " + i + " " + scale, (i * 3.037967508148499E-305) * scale);
    show("intTimesSmall 7 " + i + " " + scale, (i * 1.15889263463915E-310) * scale);
  }

  static void quotients(int i, int j, double scale) {
    show("quotients 0 " + i + " " + j + " " + scale, ((double) i / j) * scale);
    show("quotients 1 " + i + " " + j + " " + scale, (1e-300 / j) * scale);
    show("quotients 2 " + i + " " + j + " " + scale, (3.110878728344063E-302 / j) * scale);
    show("quotients 3 " + i + " " + j + " " + scale, (1.7e308 / j) * scale);
    show("quotients 4 " + i + " " + j + " " + scale, (i / 1e-300) * scale);
    show("quotients 5 " + i + " " + j + " " + scale, (i / 1e-299) * scale);
    show("quotients 6 " + i + " " + j + " " + scale, (i / 3e-299) * scale);
    show("quotients 7 " + i + " " + j + " " + scale, (i / 1e308) * scale);
    show("quotients 8 " + i + " " + j + " " + scale, ((double) i / j * 4.0) * scale);
    show("quotients 9 " + i + " " + j + " " + scale, (1.274215927129728E-298 / j) * scale);
    show("quotients 10 " + i + " " + j + " " + scale, (3.037967508148499E-305 / j) * scale);
    show("quotients 11 " + i + " " + j + " " + scale, (i / 1.3047971093808416E-295) * scale);
    show("quotients 12 " + i + " " + j + " " + scale, (i / 1.244351491337625E-301) * scale);
    show("quotients 13 " + i + " " + j + " " + scale, (1e303 / (j * 9.5367431640625E-07)) * scale);
    show("quotients 14 " + i + " " + j + " " + scale, (1e290 / (j * 9.5367431640625E-07)) * scale);
    show("quotients 15 " + i + " " + j + " " + scale, (1.244351491337625E-301 / (j * 9.5367431640625E-07)) * scale);
    show("quotients 16 " + i + " " + j + " " + scale, (1.274215927129728E-298 / (j * 9.5367431640625E-07)) * scale);
  }

  static void sums(int i, int j, int k, double scale) {
    show("sums 0 " + i + " " + j + " " + k + " " + scale, (i * 2.0927902484106746E+298 + j * 2.0927902484106746E+298) * scale);
    show("sums 1 " + i + " " + j + " " + k + " " + scale, (i * 2.0927902484106746E+298 + j * 2.0927902484106746E+298 + k * 2.0927902484106746E+298) * scale);
    show("sums 2 " + i + " " + j + " " + k + " " + scale, (i * 2.0927902484106746E+298 - j * 2.0927902484106746E+298 - k * 2.0927902484106746E+298) * scale);
    show("sums 3 " + i + " " + j + " " + k + " " + scale, ((i * 2.0927902484106746E+298 + j * 2.0927902484106746E+298) * 3) * scale);
    show("sums 4 " + i + " " + j + " " + k + " " + scale, (i * 8.3711609936427125E+298 + j * 8.3711609936427125E+298) * scale);
    show("sums 5 " + i + " " + j + " " + k + " " + scale, (i + Double.MAX_VALUE) * scale);
    show("sums 6 " + i + " " + j + " " + k + " " + scale, (i - Double.MAX_VALUE) * scale);
    show("sums 7 " + i + " " + j + " " + k + " " + scale, ((i + 0.5) * 2.0927902484106781E+298) * scale);
  }

  static void functions(int i, double scale) {
    show("functions 0 " + i + " " + scale, (Math.sqrt(i) * 1.371531017198422E+303) * scale);
    show("functions 1 " + i + " " + scale, (Math.sqrt(i) * 5.486124068793688E+303) * scale);
    show("functions 2 " + i + " " + scale, (Math.sqrt(i) * 1.7144137714980275E+302) * scale);
    show("functions 3 " + i + " " + scale, (Math.sqrt(i) * 2.225073858507202E-308) * scale);
    show("functions 4 " + i + " " + scale, (Math.sqrt(i) * 1.1299203187732E-310) * scale);
    show("functions 5 " + i + " " + scale, (Math.abs(i * 3.873374817130363E+120) * 5.660943637232312E+168) * scale);
    show("functions 6 " + i + " " + scale, (Math.abs(i * 3.873374817130363E+120) * 6.224273353321489E+180) * scale);
    show("functions 7 " + i + " " + scale, (-(i * 4.582404545249407E-151) * 4.804999428439442E-145) * scale);
    show("functions 8 " + i + " " + scale, (-(i * 4.582404545249407E-151) * 3.9746023705334857E-169) * scale);
    show("functions 9 " + i + " " + scale, (Math.sqrt(i * 1.2142E-319) * 4.582404545249407E-151) * scale);
    show("functions 10 " + i + " " + scale, (Math.sqrt(i * 1.774578279250162E-271) * 3.614879797654326E-181) * scale);
    show("functions 11 " + i + " " + scale, (Math.sqrt(i * 3.873374817130363E+120) * 3.614879797654326E-181 * 2.2575462349755023E-211) * scale);
    show("functions 12 " + i + " " + scale, (Math.sqrt(i * 3.873374817130363E+120) * 3.614879797654326E-181 * 5.82954849004105E-91) * scale);
  }

  static void floats(float f, double scale) {
    show("floats 0 " + f + " " + scale, (f * 2.641472655678326E+269) * scale);
    show("floats 1 " + f + " " + scale, (f * 1.0565890622713304E+270) * scale);
    show("floats 2 " + f + " " + scale, (f * 4.1273010244973843E+267) * scale);
    show("floats 3 " + f + " " + scale, (f * 1.746652341860113E-263) * scale);
    show("floats 4 " + f + " " + scale, (f * 8.733261709300565E-264) * scale);
    show("floats 5 " + f + " " + scale, (f * 1.3325899824982551E-268) * scale);
    show("floats 6 " + f + " " + scale, (f * 2.1833154273251417E-264) * scale);
    show("floats 7 " + f + " " + scale, (f * 1.3973218734880907E-262) * scale);
    show("floats 8 " + f + " " + scale, (f * 1.3013574047834523E-271) * scale);
    show("floats 9 " + f + " " + scale, (f / 1e-300) * scale);
    show("floats 10 " + f + " " + scale, (((double) f + f) * 1.320736327839163E+269) * scale);
    show("floats 11 " + f + " " + scale, (((double) f + f) * 4.1273010244973843E+267) * scale);
  }

  static void joins(int i, boolean first, double scale) {
    show("joins 0 " + i + " " + first + " " + scale, ((first ? (double) i : 0.75) * 2.0927902484106781E+298) * scale);
    show("joins 1 " + i + " " + first + " " + scale, ((first ? (double) i : 0.75) * 1.6742321987285425E+299) * scale);
    show("joins 2 " + i + " " + first + " " + scale, ((first ? (double) i : 0.75) * 2.1430172143725344E+301) * scale);
    show("joins 3 " + i + " " + first + " " + scale, ((first ? (double) i : 0.75) * 1.3350443151043208E-307) * scale);
    show("joins 4 " + i + " " + first + " " + scale, ((first ? (double) i : 0.75) * 1.30375421396906E-310) * scale);
    show("joins 5 " + i + " " + first + " " + scale, ((first ? (double) i : 1e-300) * 1e-10) * scale);
    show("joins 6 " + i + " " + first + " " + scale, ((first ? (double) i : 1e-300) * 1e-9) * scale);
  }

  public static void main(String[] args) {
    int[] ints = {0, 1, -1, 3, 7, 1 << 30, Integer.MAX_VALUE, Integer.MIN_VALUE, -Integer.MAX_VALUE, 46341, 1000003};
    // The scales: none, down by 2^-1, up by 2^200.
    double[] scales = {1.0, 0.5, 1.6069380442589903E60};
    for (int s = 0; s < scales.length; s++) {
      double scale = scales[s];
      for (int n = 0; n < ints.length; n++) {
        int i = ints[n];
        intTimesLarge(i, scale);
        intTimesSmall(i, scale);
        functions(i, scale);
        joins(i, true, scale);
        joins(i, false, scale);
        for (int m = 0; m < ints.length; m++) {
          int j = ints[m], k = ints[(n + m) % ints.length];
          quotients(i, j, scale);
          sums(i, j, k, scale);
        }
      }
      float[] floats = {0.0f, -0.0f, Float.MIN_VALUE, 3 * Float.MIN_VALUE, -5 * Float.MIN_VALUE, 1.17549435E-38f,
                        1.0f, -3.5f, Float.MAX_VALUE, -Float.MAX_VALUE, Float.POSITIVE_INFINITY,
                        Float.NEGATIVE_INFINITY, Float.NaN};
      for (int n = 0; n < floats.length; n++) floats(floats[n], scale);
    }
  }
}
