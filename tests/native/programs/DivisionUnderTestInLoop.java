// A division of a loop-invariant value, made in the loop only under a
// test that its divisor is not 0: the optimiser proved the divisor not 0
// there and took the division's check away, and the loop optimiser then
// moved the division, now free of traps, before the loop, where the test
// had not been made.  f(0) threw ArithmeticException.
public class DivisionUnderTestInLoop {
  static int quotient(int i) {
    int k = i * 3;
    for (int j = 0; j < 2; j++) {
      if (i != 0) {
        k += 100 / i;
      }
    }
    return k;
  }

  static int remainder(int i, int n) {
    int k = 1;
    int j = n;
    while (j-- > 0) {
      if (i == 0) continue;
      k = k * 3 + 1000 % i;
    }
    return k;
  }

  static long longQuotient(long d, int n) {
    long s = 0;
    for (int j = 0; j < n; j++) {
      if (d != 0) s += 1000000007L / d;
      else s -= j;
    }
    return s;
  }

  static int nested(int i) {
    int k = 0;
    int j = 2;
    while (j-- > 0) {
      if (i == 0) {
        k++;
      } else {
        int m = 1;
        while (m-- > 0) {
          if (i != k) k += 100 / (i - 0);
          k = k * 3 + 8;
        }
      }
    }
    return k;
  }

  public static void main(String[] args) {
    for (int i = -2; i <= 2; i++) {
      System.out.println(i + ": " + quotient(i) + " " + remainder(i, 3) + " " + longQuotient(i, 3) + " " + nested(i));
    }
  }
}
