package other;

public class D extends slots.A {
  void pkg() {}
  public void pub() {}
  public int prot(int x) { return x; }
}
