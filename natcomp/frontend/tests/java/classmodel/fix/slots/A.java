package slots;

public class A {
  public A() {}
  public void pub() {}
  protected int prot(int x) { return x; }
  void pkg() {}
  private void priv() {}
  public final void fin() {}
  public static void stat() {}
  public String toString() { return null; }
}
