package slots;

public class B extends A {
  public B() {}
  public void pub() {}
  protected int prot(int x) { return x + 1; }
  void pkg() {}
  public void priv() {}
  public void more(String s) {}
  public final void fin2() {}
  public String toString() { return null; }
  public int hashCode() { return 1; }
}
