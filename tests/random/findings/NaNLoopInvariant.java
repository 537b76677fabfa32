// Found by tools/randjava (seed 732266013 at full size, option set
// PROCINLINE+.): a float parameter that holds NaN, passed to an inlined
// method with nested loops; the optimiser iterates a loop until what it
// knows at the loop head stays the same, and compared the NaN it knew
// with itself by value, so that natc never finished the loop (a single
// while loop over a NaN local was enough, under every option set).
public class NaNLoopInvariant {
  static int s;

  static int nested(float p, boolean b) {
    p %= -1;
    int k = 0;
    for (int i = -1; i <= 1; i++) {
      int j = 0;
      while (j < 7) {
        j++;
        if (p != p) k += j; else k -= j;
        s += b ? 1 : 2;
      }
    }
    return k;
  }

  static int single(int n) {
    float x = 0.0f / 0.0f;
    double y = 0.0 / 0.0;
    int c = 0;
    int i = 0;
    while (i < n) {
      if (x != x) c++;
      if (y == y) c += 100;
      i++;
    }
    return c;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 2; i++) {
      System.out.println(nested(3.4028235e+38f - (0.0f / 0.0f), i == 0) + " " + s);
    }
    System.out.println(single(5) + " " + single(0));
  }
}
