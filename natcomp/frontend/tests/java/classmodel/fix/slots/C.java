package slots;

public class C extends B {
  public final void pub() {}
  public void more(String s) {}
  public void more(int i) {}
  private int secret() { return 0; }
}
