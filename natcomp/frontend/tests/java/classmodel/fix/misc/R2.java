package misc;

public class R2 implements RI {
  public void run() {}
}
