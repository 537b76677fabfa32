// -0.0 through arithmetic, negation, conversions, comparisons, the
// sign operations and results that round to zero from below.
public class NegativeZero {
  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  static void show(String label, float f) {
    System.out.println(label + " " + Float.floatToIntBits(f));
  }

  static double negate(double x) {
    return -x;
  }

  static double difference(double x) {
    return x - x;
  }

  public static void main(String[] args) {
    double z = args.length, nz = -z, one = z + 1, tiny = 1e-200;
    show("-z", nz);
    show("z*-1", z * -1);
    show("-z+z", nz + z);
    show("-z+-z", nz + nz);
    show("z-z", z - z);
    show("-z-z", nz - z);
    show("-z-(-z)", nz - nz);
    show("negate z", negate(z));
    show("negate -z", negate(nz));
    show("-(one-one)", -(one - one));
    show("difference -1", difference(-one));
    show("-1*z", -one * z);
    show("z/-1", z / -one);
    show("-tiny*tiny", -tiny * tiny);
    show("-tiny*tiny+z", -tiny * tiny + z);
    show("-tiny*tiny*1e200", -tiny * tiny * 1e200);
    show("-tiny/1e200", -tiny / 1e200);
    show("-min/2", -4.9E-324 * one / 2);
    show("1/-z", one / nz);
    show("1/(-tiny*tiny)", one / (-tiny * tiny));
    show("abs -z", Math.abs(nz));
    show("min", Math.min(z, nz));
    show("max", Math.max(nz, z));
    show("sqrt -z", Math.sqrt(nz));
    show("floor -0.5", Math.floor(-0.5 * one));
    show("-z*-z", nz * nz);
    // With constant operands the compiler may simplify: x + 0.0 is not x
    // for x = -0.0, 0.0 - x is not -x for x = 0.0, x * 0.0 is not 0.0.
    show("-z+0.0", nz + 0.0);
    show("-z-0.0", nz - 0.0);
    show("0.0-z", 0.0 - z);
    show("0.0-(-z)", 0.0 - nz);
    show("-1*0.0", -one * 0.0);
    show("x*0.0", -tiny * 0.0);
    show("-z*1.0", nz * 1.0);
    show("-z/1.0", nz / 1.0);
    show("(-z)+(-0.0)", nz + -0.0);
    show("(float) -z", (float) nz);
    show("(double) -0f", (double) -(float) z);
    show("-(float)", -(float) z);
    show("float -tiny", (float) (-tiny * one));
    show("float mul", -1e-30f * (float) (one * 1e-30));
    System.out.println("compares " + (nz == z) + " " + (nz < z) + " " + (nz <= z) + " " + (z != nz) + " " + (nz == 0)
                       + " " + (-tiny * tiny == 0) + " " + (0.0 > nz));
    long r1 = Math.round(-0.5 * one), r2 = Math.round(nz);
    System.out.println("to int " + (int) nz + " " + (long) nz + " " + (int) (-tiny * tiny) + " " + r1 + " " + r2);
    double[] a = {z, nz};
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++)
        System.out.println("pair " + i + j + " " + Double.doubleToLongBits(a[i] + a[j]) + " "
                           + Double.doubleToLongBits(a[i] - a[j]) + " " + Double.doubleToLongBits(a[i] * a[j]) + " "
                           + Double.doubleToLongBits(a[i] * -a[j]));
  }
}
