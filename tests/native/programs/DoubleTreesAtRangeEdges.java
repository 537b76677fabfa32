// Trees of double operations whose leaves are array elements (the shapes
// of the numeric kernels' inner loops: a stencil, a sparse row's sum, an
// elimination step, a butterfly, products, quotients and sums), with the
// leaves' exponents swept over the whole double range.  Every result near
// the least normal double (where java rounds once to the denormal's step)
// and near the greatest finite one (where java gives an infinity) is
// reached from leaves just inside and just outside any window of
// exponents; zeros of both signs, denormals, infinities and NaN come in as
// leaves too.  Each line is a checksum of the bits of one kernel's results
// over a band of exponents.
public class DoubleTreesAtRangeEdges {
  static final int FIELDS = 2048, ROUNDS = 16, N = 2 * FIELDS * ROUNDS;
  // Exponent fields at the edges of windows of 2^-k .. 2^k about 1.0 (k a
  // power of two), of the square roots of those edges, and of the double
  // range.
  static final int[] EDGES = {1,    2,    255,  256,  511,  512,  767,  768,  895,  896,  959,  960,
                              1087, 1088, 1151, 1152, 1279, 1280, 1534, 1535, 1790, 1791, 2045, 2046};
  static int seed = 4242;

  static int next() {
    seed = seed * 1103515245 + 12345;
    return seed >>> 7;
  }

  static final double[] SPECIALS = {0.0, -0.0, Double.MIN_VALUE, -3 * Double.MIN_VALUE, 2.2250738585072014E-308,
                                    -2.225073858507201E-308, Double.MAX_VALUE, -Double.MAX_VALUE,
                                    Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN, 1.0, -0.5};

  // A double of exponent field f (clamped to 0 .. 2047: denormals, then
  // infinities and NaN at the ends) with a random fraction and sign; now
  // and then one of the special values instead.
  static double leaf(int f) {
    if ((next() & 31) == 0) return SPECIALS[next() % SPECIALS.length];
    if (f < 0) f = 0;
    if (f > 2047) f = 2047;
    long high = next() & 0xFFFFF, low = next() & 0xFFFF;
    long fraction = high << 32 | low << 16 | (next() & 0xFFFF);
    long sign = (next() & 64) != 0 ? 1L << 63 : 0;
    return Double.longBitsToDouble(sign | (long) f << 52 | fraction);
  }

  // Leaf arrays: the even elements sweep the exponent fields (element 2j
  // of round r = j % ROUNDS has the field j / ROUNDS moved by a small
  // offset), the odd ones keep to the edges (moved by at most one); the
  // leaves the round's mask names are mirrored about the field of 1.0 (so
  // that quotients and products of a small and a large leaf reach the
  // edges too).  The elements of one index have the same field in every
  // array but for the offsets.
  static double[] leaves(int which) {
    double[] a = new double[N + 2];
    for (int i = 0; i < a.length; i++) {
      int j = i / 2, round = j % ROUNDS;
      int f = i % 2 == 0 ? (j / ROUNDS) % FIELDS + next() % 7 - 3 : EDGES[j % EDGES.length] + next() % 3 - 1;
      int mask = round < 4 ? 0 : round < 6 ? 0x55 : round < 8 ? 0xAA : round < 10 ? 0x1 : round < 12 ? 0x2 : next();
      if ((mask >> which & 1) != 0) f = 2046 - f;
      a[i] = leaf(f);
    }
    return a;
  }

  static long hash;

  static void mix(double d) {
    long bits = Double.doubleToLongBits(d);
    hash = (hash ^ bits) * 0x100000001B3L;
    hash ^= hash >>> 29;
  }

  // The checksums of one kernel's results, a line per band of exponents.
  static void report(String kernel, double[] out) {
    int band = N / 8;
    for (int b = 0; b < 8; b++) {
      hash = 0;
      for (int i = b * band; i < (b + 1) * band; i++) mix(out[i]);
      System.out.println(kernel + " " + b + " " + Long.toHexString(hash));
    }
  }

  // Into a row of its own: a NaN or infinity written in place would reach
  // every element after it.
  static void stencil(double[] out, double[] g, double[] above, double[] below, double q, double r) {
    for (int j = 1; j < g.length - 1; j++) out[j] = q * (above[j] + below[j] + g[j - 1] + g[j + 1]) + r * g[j];
  }

  static void sparseRows(double[] y, double[] val, int[] col, double[] x) {
    for (int r = 0; r + 1 < y.length; r++) {
      double sum = 0.0;
      for (int i = r; i < r + 2; i++) sum += x[col[i]] * val[i];
      y[r] = sum;
    }
  }

  static void eliminate(double[] ai, double[] aj, double[] alphas) {
    for (int k = 0; k < ai.length; k++) ai[k] -= alphas[k] * aj[k];
  }

  static void butterflies(double[] data, double[] w, double[] out) {
    for (int i = 0; i + 3 < data.length; i += 4) {
      double wr = w[i], wi = w[i + 1];
      double zr = data[i + 2], zi = data[i + 3];
      double xr = wr * zr - wi * zi, xi = wr * zi + wi * zr;
      out[i + 2] = data[i] - xr;
      out[i + 3] = data[i + 1] - xi;
      out[i] = data[i] + xr;
      out[i + 1] = data[i + 1] + xi;
    }
  }

  static void products(double[] a, double[] b, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = a[i] * b[i];
  }

  static void tripleProducts(double[] a, double[] b, double[] c, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = a[i] * b[i] * c[i];
  }

  static void quotients(double[] a, double[] b, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = a[i] / b[i];
  }

  static void overProducts(double[] a, double[] b, double[] c, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = a[i] / (b[i] * c[i]);
  }

  static void sumTimes(double[] a, double[] b, double[] c, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = (a[i] + b[i]) * c[i];
  }

  static void dot2(double[] a, double[] b, double[] c, double[] d, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = a[i] * b[i] + c[i] * d[i];
  }

  static void ratioOfSums(double[] a, double[] b, double[] c, double[] d, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = (a[i] - b[i]) / (c[i] + d[i]);
  }

  public static void main(String[] args) {
    double[] a = leaves(0), b = leaves(1), c = leaves(2), d = leaves(3), out = new double[N];
    products(a, b, out);
    report("a*b", out);
    tripleProducts(a, b, c, out);
    report("a*b*c", out);
    quotients(a, b, out);
    report("a/b", out);
    overProducts(a, b, c, out);
    report("a/(b*c)", out);
    sumTimes(a, b, c, out);
    report("(a+b)*c", out);
    dot2(a, b, c, d, out);
    report("a*b+c*d", out);
    ratioOfSums(a, b, c, d, out);
    report("(a-b)/(c+d)", out);

    eliminate(out, a, b);
    report("lu", out);

    butterflies(a, b, out);
    report("fft", out);

    int[] col = new int[N + 2];
    for (int i = 0; i < col.length; i++) col[i] = (i * 7 + (next() & 3)) % N;
    double[] y = new double[N + 1];
    sparseRows(y, c, col, d);
    report("sparse", y);

    // The stencil over rows whose exponents sweep the range, with
    // factors of several sizes (a large and a small one among them).
    double[] g = leaves(4), above = leaves(5), below = leaves(6);
    double[] factors = {0.3125, 1.25, 1e-300, 3e300, 0.0, -0.0};
    double[] row = new double[g.length];
    for (int k = 0; k < factors.length; k++) {
      stencil(row, g, above, below, factors[k], 1.0 - factors[k]);
      report("sor " + k, row);
      stencil(row, below, g, above, factors[k] * 0.25, factors[(k + 1) % factors.length]);
      report("sor' " + k, row);
    }
  }
}
