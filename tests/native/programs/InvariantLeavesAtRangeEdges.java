// Loops whose double trees read, beside array elements, variables the
// loop does not change (factors and offsets set by an outer loop, every
// pair of the values in turn) and variables read twice, with those
// variables and the elements at the edges of the double range and past
// them: products that overflow and are scaled back, quotients and
// products near the least normal, sums that cancel.  The invariant comes
// first in some trees and after an element in others, alone in a tree,
// and twice in one tree.  Each line is a checksum of the bits of one
// kernel's results.
public class InvariantLeavesAtRangeEdges {
  static double pow2(int e) { return Double.longBitsToDouble((long) (e + 1023) << 52); }

  static final double[] VALUES = {1.0, -0.75, pow2(511), pow2(512), pow2(-511), pow2(-512), pow2(255), pow2(-256),
                                  1e300, -1e-300, 2.2250738585072014E-308, Double.MIN_VALUE, Double.MAX_VALUE,
                                  1.5e154, 7e-155, 0.0, -0.0, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY,
                                  Double.NaN, 3.0, -pow2(1023) * 1.5, pow2(-1000), pow2(1000), pow2(100),
                                  pow2(-100), -pow2(200), pow2(-200), pow2(700), pow2(-700)};

  static long mix(long sum, double x) { return sum * 31 + Double.doubleToLongBits(x); }

  // q times an element times r: beyond the range and back within one tree.
  static long products(double[] a, double[] qs) {
    long sum = 0;
    for (int o = 0; o < qs.length * qs.length; o++) {
      double q = qs[o / qs.length], r = qs[o % qs.length];
      for (int j = 0; j < a.length; j++) sum = mix(sum, q * a[j] * r);
    }
    return sum;
  }

  // The element first: a[j] * q * r, a[j] * q / r, and a quotient by the
  // invariant.
  static long quotients(double[] a, double[] qs) {
    long sum = 0;
    for (int o = 0; o < qs.length * qs.length; o++) {
      double q = qs[o / qs.length], r = qs[o % qs.length];
      for (int j = 0; j < a.length; j++) {
        sum = mix(sum, a[j] * q * r);
        sum = mix(sum, a[j] * q / r);
        sum = mix(sum, a[j] / q * r);
      }
    }
    return sum;
  }

  // Elements before the invariants, sums that cancel, with the invariant
  // twice in one tree, and a product of the two invariants alone.
  static long sums(double[] a, double[] qs) {
    long sum = 0;
    for (int o = 0; o < qs.length * qs.length; o++) {
      double q = qs[o / qs.length], r = qs[o % qs.length];
      for (int j = 0; j < a.length - 1; j++) {
        sum = mix(sum, (a[j] + a[j + 1]) * q * r);
        sum = mix(sum, (a[j] + q) * r - q * r);
        sum = mix(sum, q * r * a[j]);
      }
    }
    return sum;
  }

  // A stencil over two rows with invariant coefficients (the shape of an
  // over-relaxation sweep), the coefficients changed for each pass.
  static long stencil(double[] a, double[] qs) {
    double[] g = new double[a.length];
    long sum = 0;
    for (int o = 0; o < qs.length * qs.length; o++) {
      double c = qs[o / qs.length], d = qs[o % qs.length];
      System.arraycopy(a, 0, g, 0, a.length);
      for (int j = 1; j < g.length - 1; j++) g[j] = c * (g[j - 1] + g[j + 1]) + d * g[j];
      for (int j = 0; j < g.length; j++) sum = mix(sum, g[j]);
    }
    return sum;
  }

  static double pick(double[] a, int j) { return a[j]; }

  // Variables of the loop (not invariant) read twice in a tree and again
  // in the next one.
  static long squares(double[] a) {
    long sum = 0;
    for (int i = 0; i < a.length * a.length; i++) {
      double x = pick(a, i / a.length), y = pick(a, i % a.length);
      sum = mix(sum, x * x * y);
      sum = mix(sum, y * x * x);
      sum = mix(sum, x * y * y * x);
    }
    return sum;
  }

  public static void main(String[] args) {
    double[] a = new double[VALUES.length * 2];
    for (int i = 0; i < a.length; i++) a[i] = (i & 1) == 0 ? VALUES[i / 2] : -VALUES[(i * 5) % VALUES.length] / 3;
    System.out.println(products(a, VALUES));
    System.out.println(quotients(a, VALUES));
    System.out.println(sums(a, VALUES));
    System.out.println(stencil(a, VALUES));
    System.out.println(squares(a));
  }
}
