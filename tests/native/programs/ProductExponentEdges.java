// Double products and quotients used on inside an expression, whose
// results lie at each edge of the double's exponent range: the least
// normal and just under it, the largest finite value and just over it
// (an infinity), NaN and zeros, of either sign.  The product kept on the
// x87 stack must be the double java rounds to in every case.
public class ProductExponentEdges {
  static void show(String label, double d) {
    System.out.println(label + " " + Long.toHexString(Double.doubleToLongBits(d)));
  }

  // The operands read from memory (parameters), the product used on.
  static double mulAdd(double a, double b) {
    return a * b + 0.0;
  }

  static double mulMul(double a, double b, double c) {
    return a * b * c;  // the second product's operand is the first, on the stack
  }

  static double divSub(double a, double b) {
    return a / b - 0.0;
  }

  static double sumMul(double a, double b) {
    return (a + 0.0) * b + 0.0;  // the operand rounded through the scratch slot
  }

  static double squareAdd(double a) {
    return a * a + 0.0;
  }

  static boolean mulBelow(double a, double b, double c) {
    return a * b < c;
  }

  public static void main(String[] args) {
    double minNormal = Double.longBitsToDouble(0x0010000000000000L);
    double max = Double.longBitsToDouble(0x7fefffffffffffffL);
    // Pairs a, b: a * b falls at the edge named.
    double[][] pairs = {
        {minNormal, 1.0},                        // exponent field 1 exactly
        {minNormal, 2.0},                        // field 2
        {minNormal, 0.9999999999999999},         // just under: denormal
        {minNormal * 4, 0.49999999999999994},    // field 1 from field 3
        {Double.longBitsToDouble(0x0020000000000001L), 0.5},  // field 1, odd: rounds
        {1.4916681462400413E-154, 1.4916681462400413E-154},   // near the least normal
        {max, 1.0},                              // field 0x7fe
        {max, 1.0000000000000002},               // over: infinity
        {1.3407807929942596E154, 1.3407807929942596E154},     // 2^1024: infinity
        {Math.sqrt(max), Math.sqrt(max)},        // just under the largest
        {max, 0.5},
        {Double.MIN_VALUE, 0.5},                 // to zero
        {Double.MIN_VALUE, 1.5},                 // denormal rounded
        {0.0, -1.0},                             // negative zero
        {0.0 / 0.0, 2.0},                        // NaN
        {1.0 / 0.0, 0.0},                        // NaN from infinity times zero
        {1.0 / 0.0, -3.0},                       // infinity through
        {3.0, 7.0},
    };
    for (int i = 0; i < pairs.length; i++) {
      for (int sign = 0; sign < 2; sign++) {
        double a = sign == 0 ? pairs[i][0] : -pairs[i][0], b = pairs[i][1];
        String n = i + (sign == 0 ? "+" : "-");
        // Used on at once: added to, compared, multiplied again.
        show("p" + n, a * b + 0.0);
        show("pp" + n, a * b * 0.5);
        show("q" + n, a / (1 / b) - 0.0);
        System.out.println("c" + n + " " + (a * b == a) + " " + (a * b < minNormal) + " " + (a * b > max));
        double s = a * b;  // kept in a variable, then used
        show("s" + n, s * 2 - s);
        show("ma" + n, mulAdd(a, b));
        show("mm" + n, mulMul(a, b, 3.0));
        show("mm1" + n, mulMul(a, 1.0, b));
        show("ds" + n, divSub(a, 1 / b));
        show("sm" + n, sumMul(a, b));
        show("sq" + n, squareAdd(a));
        show("sqb" + n, squareAdd(b));
        System.out.println("mb" + n + " " + mulBelow(a, b, minNormal) + " " + mulBelow(a, b, 1.0 / 0.0));
      }
    }
  }
}
