// throw null throws a NullPointerException, whatever the null's static
// type: a literal, a null variable, a cast null; caught as itself, as an
// Exception and as a Throwable, across calls and through a finally.
public class ThrowNull {
  static int finallies;

  static void literal() { throw null; }

  static void variable(int k) {
    RuntimeException none = k > 0 ? new RuntimeException() : null;
    throw none;
  }

  static void cast() { throw (Error) null; }

  static int viaFinally(int k) {
    try {
      if (k > 0) throw null;
      return k;
    } finally {
      finallies++;
    }
  }

  static String kind(Throwable t) {
    return (t instanceof NullPointerException) + "/" + (t instanceof RuntimeException) + "/" + (t instanceof Exception) + "/" +
           (t instanceof Error);
  }

  public static void main(String[] args) {
    for (int i = 0; i < 4; i++) {
      try {
        switch (i) {
          case 0: literal(); break;
          case 1: variable(0); break;
          case 2: cast(); break;
          default: viaFinally(i); break;
        }
        System.out.println(i + " returned");
      } catch (Exception e) {
        System.out.println(i + " exception " + kind(e));
      } catch (Throwable t) {
        System.out.println(i + " throwable " + kind(t));
      }
    }
    try {
      literal();
    } catch (NullPointerException e) {
      System.out.println("npe");
    }
    System.out.println(viaFinally(0) + " " + finallies);
  }
}
