package misc;

public class K {
  public static final int I = 5;
  public static final long L = -123456789012L;
  public static final float F = 1.5f;
  public static final double D = 2.25;
  public static final String S = "h\u00e9llo";
  public static final char C = 'x';
  public static final boolean Z = true;
  public static final byte B = -3;
  public static final short SH = 300;
  private static final int P = 7;
  final int inst = 9;
  static int plain;
  static final Runnable R = null;
  CharSequence text;
  int[][] grid;
  Runnable[] tasks;
  static {
    plain = 4;
  }
  void thrower() throws InterruptedException, CloneNotSupportedException {}
  int overloaded(int x) { return x; }
  long overloaded(long x) { return x; }
  void overloaded(String s) {}
  public static void main(String[] args) {}
}
