// Static fields read and written in methods with several exits: a static
// table read in a loop that returns early, doubles printed one after the
// other (Double.toString keeps a static table of its own), a static float[]
// made by the class initialiser and read in main, static fields assigned on
// some paths only, a static passed to a call in a loop left by a break.
// Each exit must leave the statics as they are.
public class StaticsOnExits {
  static final double[] T = {1.0, 10.0, 100.0, 1000.0};
  static float[] weights;
  static int[] counts = new int[4];
  static Object cached;
  static int hits;
  static String label = "x";
  static long mixed;

  static {
    weights = new float[3];
    weights[1] = 2.5f;
  }

  static String magnitude(double x) {
    for (int i = 0; i < T.length; i++) {
      if (x == 0) return "0";
      if (T[i] > x) return "below " + (int) T[i];
    }
    return "big";
  }

  static int count(int k) {
    if (k < 0) return -1;
    for (int i = 0; i < counts.length; i++) {
      if (i == k) {
        counts[i]++;
        return counts[i];
      }
    }
    return 0;
  }

  static Object cache(int k) {
    if (k == 0) return null;
    if (cached == null) cached = "made " + k;
    else hits++;
    return cached;
  }

  static void mix(long v) {
    mixed = mixed * 10 + v + 1;
  }

  int measure(String p) {
    return p.length();
  }

  // The call's int result is widened for the static call; the loop is left
  // by its break only.
  void passLabel() {
    int i = 0;
    while (true) {
      if (i++ >= 3) break;
      mix(this.measure(label));
    }
  }

  public static void main(String[] args) {
    double[] probes = {0, 5, 0, 50, 5000, 0.5};
    for (int i = 0; i < probes.length; i++) System.out.println(magnitude(probes[i]));
    System.out.println(T[0] + " " + T[3]);
    System.out.println(0.0);
    System.out.println(0.5);
    System.out.println(-2.25);
    System.out.println(100.0);
    System.out.println(weights == null ? "weights null" : "weights " + weights.length + " " + (int) (weights[1] * 2));
    System.out.println(count(2) + " " + count(-1) + " " + count(2) + " " + count(9) + " " + counts[2]);
    System.out.println(cache(0) + " " + cache(1) + " " + cache(0) + " " + cache(2) + " hits " + hits);
    new StaticsOnExits().passLabel();
    System.out.println(mixed + " " + (label == null ? "label null" : label));
  }
}
