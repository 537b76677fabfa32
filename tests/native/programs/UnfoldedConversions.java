// Conversions of constant operands, as code gives them when the optimisers
// leave them unfolded (NOOPTIMIZE+): the value of a long assignment
// converted to float or double, long constants through EDX:EAX in methods
// with long variables, float and double constants converted to the
// integer types, and float constant arithmetic.
public class UnfoldedConversions {
  static long t;
  static double d;
  static float f;
  static int i;

  static void longToDouble() { d = (t = 0L); }
  static void longToFloat() { f = (t = 5L); }
  static void negativeLong() { f = (float) (t = -7L); d = (double) (t + 1); }
  static void bigLong() { d = (t = 1L << 40); }
  static void minLong() { d = (t = Long.MIN_VALUE); }
  static long sum(long a, long b) { long c = a + b; d = c + 3L; return c; }

  public static void main(String[] args) {
    longToDouble();
    System.out.println(d + " " + t);
    longToFloat();
    System.out.println((double) f + " " + t);
    negativeLong();
    System.out.println((double) f + " " + d + " " + t);
    bigLong();
    System.out.println((long) d == t);
    minLong();
    System.out.println((long) d == Long.MIN_VALUE);
    System.out.println(sum(40L, 2L) + " " + d);

    float one = 1.0f, neg = -2.75f, big = 1e20f;
    double half = 0.5, huge = 1e300, tiny = -1e-300;
    System.out.println((int) one + " " + (long) one + " " + (int) neg + " " + (long) neg);
    System.out.println((int) big + " " + (long) big + " " + (int) (char) neg + " " + (short) neg + " " + (byte) neg);
    System.out.println((int) half + " " + (long) huge + " " + (int) -huge + " " + (long) tiny);
    float zero = 0.0f;
    System.out.println((int) (one / zero) + " " + (long) (neg / zero) + " " + (int) (zero / zero));
    i = (int) 3.75f;
    System.out.println(i + " " + (int) (one * 3.0f + 0.5f) + " " + (long) (half * 4));
  }
}
