package p3;

// Constants of every kind, fields of array and class types, and methods
// with thrown classes, for the symbol-file round trip.
public abstract class K extends p1.A implements p1.I2, java.io.Serializable {
  public static final int I = -123456;
  static final long L = 1234567890123L;
  protected static final float F = 1.5f;
  private static final double D = -2.25;
  public static final boolean Z = true;
  static final char C = 'q';
  static final byte B = -7;
  static final short S = 300;
  public static final String T = "h\u00e9llo\u4e16";
  public static final String E = "";
  transient int[][] grid;
  volatile p1.A[] as;
  protected java.util.List<String> list;
  static Object o;

  public abstract String two(int x);
  public String run() { return T; }
  static native long n(double d, float f, char c, byte b, short s, boolean z, long[][] a);
  private synchronized void sync() throws java.io.IOException, InterruptedException {}
  protected final p1.I1 iface(p1.I2 i) { return i; }
  public static K[][] make(String... xs) { return null; }
}
