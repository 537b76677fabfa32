package opt;

// The tree optimiser's end-to-end fixture: operands in parameters, so that
// the Java compiler folds nothing.
public class Folds {
  static int addUp(int x) {
    return (x + 3) + 4;
  }

  static int divide(int x) {
    int y = x + 1;
    return y / 0;
  }

  static boolean fresh(int x) {
    int y = x * 2;
    return new Folds() instanceof Folds;
  }
}
