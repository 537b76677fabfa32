// Double arithmetic after an int division or remainder of MIN_VALUE by -1
// (the one division the processor refuses, finished by the run time): the
// results keep their double rounding.
public class DivisionOverflowKeepsPrecision {
  static int m = -1;
  static int min = Integer.MIN_VALUE;
  static float f = 0.005133863f;
  static double d = 1.558809430145871, p = -0.330671659244411;

  static long bits() { return Double.doubleToLongBits(((double) f / d) * p); }

  public static void main(String[] args) {
    long before = bits();
    int q = min / m;
    long afterDivision = bits();
    int r = min % m;
    long afterRemainder = bits();
    System.out.println(q + " " + r + " " + (before == afterDivision) + " " + (before == afterRemainder) + " " + afterRemainder);
  }
}
