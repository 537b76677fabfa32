// Denormal floats and doubles: made by products, quotients, sums and
// conversions (each rounded once, to the denormal's step), and used as
// operands.
public class Denormals {
  static double mul(double a, double b) {
    return a * b;
  }

  static double square(double a) {
    return a * a;
  }

  static double div(double a, double b) {
    return a / b;
  }

  static float mul(float a, float b) {
    return a * b;
  }

  static float div(float a, float b) {
    return a / b;
  }

  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  static void show(String label, float f) {
    System.out.println(label + " " + Float.floatToIntBits(f));
  }

  public static void main(String[] args) {
    // Products and quotients that a rounding to 53 bits before the
    // rounding to the denormal's step would get wrong.
    double[] d = {1.5E-323, 0.16666666666666669, 2.5E-323, 0.1, 4.4E-323, 0.16666666666666666,
                  1.3998954277548281E-301, 1.8889465931478579E22, 4.9E-324, 2.2250738585072014E-308,
                  2.677833058089433e-154, 8.309232914223322e-155, 7.482952125554108e-218, 3.363012916152999e+90};
    show("m1", mul(d[0], d[1]));
    show("m2", mul(d[2], d[3]));
    show("m3", mul(d[4], d[5]));
    show("q1", div(d[6], d[7]));
    show("q2", d[6] / d[7]);
    show("q3", 1 / (d[7] / d[6]));
    show("m1 inline", d[0] * d[1]);
    show("m1 chain", d[0] * d[1] + d[8]);
    show("m1 chain2", d[0] * d[1] * 3);
    show("m1 sum", d[0] * d[1] + d[2] * d[3]);
    show("reverse", d[1] * (d[0] + d[8] - d[8]));
    show("divr", d[7] / (d[7] / d[6]));
    // Just under the midpoint between the largest denormal and the least
    // normal: the largest denormal, not the least normal.
    show("m4", mul(d[10], d[11]));
    show("m4 inline", d[10] * d[11]);
    show("q4", div(d[12], d[13]));
    show("q4 inline", d[12] / d[13]);
    show("q4 reverse", 1 / (d[13] / d[12]));
    for (int i = 1; i <= 12; i++) {
      show("min*" + i + "/7", d[8] * i / 7);
      show("minnormal/" + i, d[9] / i);
      show("minnormal*" + i + "/1e10", d[9] * i / 1e10);
    }
    // Quotients of a power of two constant by a double: the constant is
    // the dividend, no exact factor; the denormal results are rounded once.
    long[] large = {0x7fdd0af9825c659fL, 0x7fd7a5b1baa844c0L, 0x7fd07727df42b81cL, 0x7fe2f1a4c3b2d1e5L,
                    0x7fefffffffffffffL, 0xffd3c8b1a2f4e6d7L};
    for (int i = 0; i < large.length; i++) {
      double y = Double.longBitsToDouble(large[i]);
      show("0.5/large" + i, 0.5 / y);
      show("2/large" + i, 2 / y);
      show("-0.25/large" + i, -0.25 / y);
      show("large" + i + "/0.5", y / 0.5);
      show("large" + i + "*4*0.25", y * 4 * 0.25);
    }
    double x = d[9];
    for (int i = 0; i < 6; i++) {
      x = x * 0.3;
      show("decay " + i, x);
    }
    double sum = 0;
    for (int i = 0; i < 20; i++) sum += d[8] * i;
    show("denormal sum", sum);
    // Squares whose once-rounded denormal differs from the 53-bit product
    // rounded again, each square taken from a variable read twice (its
    // operand in memory), alone, in a sum and carried round a loop.
    double[] roots = {2.075667347096891e-155, 7.2422122973983185e-155, 1.084099650879953e-154,
                      1.2418605339943904e-154, 1e-200, 1e200, 3.0};
    double carried = 0;
    for (int i = 0; i < roots.length; i++) {
      double r = roots[i];
      show("square " + i, square(r));
      show("square sum " + i, r * r + carried);
      show("square inline " + i, r * r);
      carried = carried * carried + r * r;
    }
    show("square carried", carried);
    show("sub", d[9] - d[8]);
    show("sub2", (d[9] + d[8]) - d[9]);

    // floats: denormal results and conversions to them.
    float[] f = {1.4E-45f, 1.17549435E-38f, 3f, 0.1f, 1e-20f, 1e-25f, 7f};
    show("f m1", mul(f[1], f[3]));
    show("f q1", div(f[1], f[2]));
    show("f q2", div(f[0], f[2]) * f[2]);
    show("f m2", mul(f[4], f[5]));
    show("f chain", f[4] * f[5] * 1e20f);
    show("f chain2", f[1] / f[6] * f[6]);
    for (int i = 1; i <= 8; i++) {
      show("f min*" + i + "/3", f[0] * i / 3);
      show("f conv " + i, (float) (d[9] * i * 1e-31));
    }
    show("f narrow tie", (float) 7.006492321624085E-46);
    show("f narrow tie2", (float) 2.1019476964872256E-45);
    show("f narrow below", (float) 7.006492321624084E-46);
    show("f widen", (double) (f[0] * 3));
  }
}
