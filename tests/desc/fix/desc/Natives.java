package desc;

public class Natives {
  public Natives() {}
  native int add(int a, long b);
  public static native void hello(String s, double[] d);
  native Natives self();
}
