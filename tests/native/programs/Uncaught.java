// An exception nobody catches ends the program with status 1; the output
// before it is kept.
public class Uncaught {
  static void fail(int depth) {
    if (depth == 0) throw new IllegalStateError("deep");
    fail(depth - 1);
  }

  public static void main(String[] args) {
    System.out.println("before the throw");
    fail(3);
    System.out.println("never");
  }
}

class IllegalStateError extends Error {
  IllegalStateError(String m) {
    super(m);
  }
}
