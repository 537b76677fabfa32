package misc;

public class N {
  native void a(int x);
  static native int b(long y, String s);
  native CharSequence c();
  public native void d();
  void body() {}
  public static void main(String[] args) {}
}
