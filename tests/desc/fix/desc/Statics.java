package desc;

// Static fields of every kind, with and without initial values.
public class Statics {
  static int counter;
  static long total;
  static Object shared = new Object();
  static final String NAME = "statics";
  static final int SEVEN = 7;
  static double ratio = 1.5;
  static I1 handler;
  static byte[] buffer;
  public static int next() { return ++counter; }
}
