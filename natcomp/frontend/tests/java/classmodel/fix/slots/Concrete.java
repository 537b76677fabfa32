package slots;

public class Concrete extends AbstractImpl {
  public void go() {}
  public int size() { return 1; }
}
