// Kernel: Monte Carlo integration of a quarter circle with a generator of
// the program's own (a linear congruential one) called per coordinate.
public class MonteCarlo {
  static int seed = 113;

  static double next() {
    seed = seed * 1103515245 + 12345;
    return (seed >>> 8) / 16777216.0;
  }

  static double integrate(int samples) {
    int under = 0;
    for (int i = 0; i < samples; i++) {
      double x = next(), y = next();
      if (x * x + y * y <= 1.0) under++;
    }
    return under / (double) samples * 4.0;
  }

  public static void main(String[] args) {
    System.out.println((long) (integrate(3000000) * 1000000));
  }
}
