package lowering;

// What the graph simplifier rewrites before lowering: a chain of equality
// tests of one variable, arithmetic identities, and a product by 0.0 that
// must stay (NaN and -0.0 make it no identity).
public class Simplified {
  static int chain(int x) {
    if (x == 1) return 10;
    else if (x == 2) return 20;
    else if (x == 3) return 35;
    else if (x == 4) return 47;
    else if (x == 7) return 11;
    return 0;
  }

  static int identities(int x, int y) {
    return ((x + 0) * 1 - 0) | 0 ^ (y & -1);
  }

  static double timesZero(double d) {
    return d * 0.0;
  }
}
