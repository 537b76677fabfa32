package slots;

public abstract class AbstractImpl implements I {
  public int size() { return 0; }
}
