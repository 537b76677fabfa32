// Calls counted by the profiling code (GENPROF): a method called ten times,
// one that calls it twice on each of its five calls, and results returned
// in EDX:EAX and on the x87 stack through the profiled epilogue.
public class Profiled {
  static int leaf(int x) {
    return x + 1;
  }

  static int twice(int x) {
    int y = leaf(leaf(x));
    return y * 2;
  }

  static long wide(long a) {
    return a * 3 + 1;
  }

  static double half(double d) {
    return d / 2;
  }

  public static void main(String[] args) {
    int s = 0;
    for (int i = 0; i < 5; ++i) s += twice(i);
    long w = 1;
    for (int i = 0; i < 3; ++i) w = wide(w);
    double d = 100;
    for (int i = 0; i < 4; ++i) d = half(d);
    System.out.println("sum " + s + " wide " + w + " half " + d);
  }
}
