package java.lang;

public final class System {
  public static final java.io.PrintStream out = new java.io.PrintStream(1);
  public static final java.io.PrintStream err = new java.io.PrintStream(2);

  private System() {}

  public static void exit(int status) {
    exit0(status);
  }

  // Copies length elements of the array src from srcPos to the array dest
  // from destPos, as if through a temporary array: NullPointerException,
  // ArrayStoreException (not arrays, element types that do not match, an
  // element that dest cannot hold) and ArrayIndexOutOfBoundsException as
  // java throws them.  A native method of the run time.
  public static native void arraycopy(Object src, int srcPos, Object dest, int destPos, int length);

  // The processor time the program has used, in milliseconds and in
  // nanoseconds (the run time's clock): what benchmarks time themselves by.
  public static native long currentTimeMillis();

  public static native long nanoTime();

  // The programs of the tests run without system properties: every key
  // answers null (or the default given); java's exceptions for a null or
  // empty key.
  public static String getProperty(String key) {
    checkKey(key);
    return null;
  }

  public static String getProperty(String key, String def) {
    checkKey(key);
    return def;
  }

  private static void checkKey(String key) {
    if (key == null) throw new NullPointerException("key can't be null");
    if (key.length() == 0) throw new IllegalArgumentException("key can't be empty");
  }

  // The identity hash code whatever the class's hashCode says.
  public static int identityHashCode(Object o) {
    return o == null ? 0 : identityHash(o);
  }

  private static native int identityHash(Object o);

  // A native method of the run time of the tests: ends the program.
  private static native void exit0(int status);
}
