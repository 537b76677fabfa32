package java.lang;

public class Thread implements Runnable {
  private Runnable target;
  public Thread() {}
  public Thread(Runnable target) { this.target = target; }
  public void run() { if (target != null) target.run(); }
  public native void start();
  public static native Thread currentThread();
}
