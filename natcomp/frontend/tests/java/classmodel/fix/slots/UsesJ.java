package slots;

public abstract class UsesJ implements J, Runnable {
  public void go() {}
}
