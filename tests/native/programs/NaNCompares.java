// NaN in every form of comparison: if, negated if, loop condition,
// ternary, boolean value, with a constant on either side, with integers,
// with results of expressions; every comparison with NaN is false, and
// != true.
public class NaNCompares {
  static int ifForms(double a, double b) {
    int r = 0;
    if (a < b) r |= 1;
    if (a <= b) r |= 2;
    if (a == b) r |= 4;
    if (a != b) r |= 8;
    if (a >= b) r |= 16;
    if (a > b) r |= 32;
    if (!(a < b)) r |= 64;
    if (!(a <= b)) r |= 128;
    if (!(a == b)) r |= 256;
    if (!(a >= b)) r |= 512;
    if (!(a > b)) r |= 1024;
    return r;
  }

  static int ifForms(float a, float b) {
    int r = 0;
    if (a < b) r |= 1;
    if (a <= b) r |= 2;
    if (a == b) r |= 4;
    if (a != b) r |= 8;
    if (a >= b) r |= 16;
    if (a > b) r |= 32;
    if (!(a < b)) r |= 64;
    if (!(a <= b)) r |= 128;
    if (!(a == b)) r |= 256;
    if (!(a >= b)) r |= 512;
    if (!(a > b)) r |= 1024;
    return r;
  }

  static String values(double a, double b) {
    boolean lt = a < b, le = a <= b, eq = a == b, ne = a != b, ge = a >= b, gt = a > b;
    return "" + lt + le + eq + ne + ge + gt + (a < b ? 'y' : 'n') + (a > b ? 'y' : 'n') + (a == b ? 'y' : 'n')
           + (a < b || a > b) + (a < b && b < a) + (!(a >= b) && !(a < b));
  }

  static int constants(double a) {
    int r = 0;
    if (a < 1.0) r |= 1;
    if (1.0 < a) r |= 2;
    if (a <= 0.0) r |= 4;
    if (0.0 <= a) r |= 8;
    if (a == 0.0) r |= 16;
    if (a != 0.0) r |= 32;
    if (a > -1.0) r |= 64;
    if (-1.0 >= a) r |= 128;
    if (a * 2 < 4.0) r |= 256;
    if (4.0 > a * 2) r |= 512;
    return r;
  }

  static int integers(double a, int i, long l) {
    int r = 0;
    if (a < i) r |= 1;
    if (i < a) r |= 2;
    if (a == i) r |= 4;
    if (a != l) r |= 8;
    if (l <= a) r |= 16;
    if (a >= l) r |= 32;
    return r;
  }

  static int loop(double a, double limit) {
    int n = 0;
    while (a < limit && n < 5) {
      a += 1;
      n++;
    }
    int m = 0;
    do {
      m++;
    } while (!(a >= limit) && m < 5);
    return n * 10 + m;
  }

  public static void main(String[] args) {
    double zero = args.length, inf = 1 / zero, nan = zero / zero;
    double[] d = {nan, 0.0, -0.0, 1.0, inf, -inf, inf - inf, inf * 0, Math.sqrt(-1.0), 0.0 / 0.0};
    float[] f = {(float) nan, 0f, -0f, 1f, (float) inf, (float) -inf, (float) (inf - inf)};
    for (int i = 0; i < d.length; i++)
      for (int j = 0; j < d.length; j++) {
        int r = ifForms(d[i], d[j]);
        String v = values(d[i], d[j]);
        System.out.println("d " + i + " " + j + " " + r + " " + v);
      }
    for (int i = 0; i < f.length; i++)
      for (int j = 0; j < f.length; j++) {
        int r = ifForms(f[i], f[j]);
        System.out.println("f " + i + " " + j + " " + r);
      }
    for (int i = 0; i < d.length; i++) {
      int c = constants(d[i]), n = integers(d[i], i - 3, i - 4), l = loop(d[i], 3.0);
      System.out.println("c " + i + " " + c + " " + n + " " + l);
    }
    boolean n1 = Double.isNaN(nan), n2 = Double.isNaN(inf * 0), n3 = Float.isNaN(f[0]), n4 = Double.isNaN(1.0);
    System.out.println("isNaN " + n1 + " " + n2 + " " + (nan != nan) + " " + (nan == nan) + " " + n3 + " "
                       + (d[6] != d[6]) + " " + n4);
    // Comparisons of constants the compiler may decide itself.
    double cn = 0.0 / 0.0, ci = 1.0 / 0.0, cz = 0.0, cnz = -0.0;
    float fn = 0f / 0f, fi = 1f / 0f;
    System.out.println("constants " + (cn == cn) + (cn <= cn) + (cn != cn) + (cn < ci) + (ci <= ci) + (ci == ci)
                       + (-ci < ci) + (ci > 1e308) + (cz == cnz) + (cz < cnz) + (fn == fn) + (fn >= fn) + (fi == fi)
                       + (fi > 3e38f) + (!(cn < 1.0)) + (!(cn >= 1.0)));
    System.out.println("bits " + Double.doubleToLongBits(nan) + " " + Double.doubleToLongBits(inf - inf) + " "
                       + Float.floatToIntBits(f[0]) + " " + Float.floatToIntBits((float) (inf * 0)));
  }
}
