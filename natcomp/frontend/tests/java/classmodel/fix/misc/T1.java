package misc;

public class T1 extends Thread {
  public void run() {}
}
