package p1;

public class N {
  native int a(int x);
  static native void b(long[] a, String s, I1 i);
  native Object[] c(int[][] m, boolean z, char c, double d, float f, short s, byte b);
  native void over(int v);
  native void over(String v);
  static native A[][] make(B b, java.util.List<String> l);
}
