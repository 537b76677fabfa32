package java.lang;

public final class System {
  public static final java.io.PrintStream out = new java.io.PrintStream(1);
  public static final java.io.PrintStream err = new java.io.PrintStream(2);

  private System() {}

  public static void exit(int status) {
    exit0(status);
  }

  // A native method of the run time of the tests: ends the program.
  private static native void exit0(int status);
}
