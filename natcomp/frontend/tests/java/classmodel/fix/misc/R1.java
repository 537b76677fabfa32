package misc;

public class R1 implements Runnable {
  public void run() {}
}
