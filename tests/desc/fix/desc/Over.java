package desc;

// Overloaded methods, a no-argument constructor and declared exceptions.
public class Over {
  private int state;
  public Over() {}
  public Over(int state) { this.state = state; }
  public void f() {}
  public void f(int x) { state = x; }
  public int f(long x, double y) throws Exception, RuntimeException { return (int) x; }
  public static void g(String s) {}
  public static void g(String[][] s, char c) throws CloneNotSupportedException {}
  private void p() {}
  final void q() { p(); }
  static synchronized boolean h(boolean b, short s, byte t, float u) { return b; }
}
