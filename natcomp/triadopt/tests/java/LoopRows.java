// Counted loops as the lowering tests run them: each method counts its
// iterations (n) and folds the loop variable into s; main prints
// "<method> <a> <b> <n> <s>" for every pair of bounds from a table for which
// the Java loop ends (its variable never steps past the int range) after at
// most 3000 iterations.
public class LoopRows {
  static final int MIN = Integer.MIN_VALUE;
  static final int MAX = Integer.MAX_VALUE;

  static int n;
  static int s;

  // Both bounds variable.
  static void upV1(int a, int b) { n = 0; s = 0; for (int i = a; i <= b; i += 1) { n++; s = s * 31 + i; } }
  static void upV2(int a, int b) { n = 0; s = 0; for (int i = a; i <= b; i += 2) { n++; s = s * 31 + i; } }
  static void upV3(int a, int b) { n = 0; s = 0; for (int i = a; i <= b; i += 3) { n++; s = s * 31 + i; } }
  static void upV8(int a, int b) { n = 0; s = 0; for (int i = a; i <= b; i += 8) { n++; s = s * 31 + i; } }
  static void downV1(int a, int b) { n = 0; s = 0; for (int i = a; i >= b; i -= 1) { n++; s = s * 31 + i; } }
  static void downV2(int a, int b) { n = 0; s = 0; for (int i = a; i >= b; i -= 2) { n++; s = s * 31 + i; } }
  static void downV3(int a, int b) { n = 0; s = 0; for (int i = a; i >= b; i -= 3) { n++; s = s * 31 + i; } }
  static void downV8(int a, int b) { n = 0; s = 0; for (int i = a; i >= b; i -= 8) { n++; s = s * 31 + i; } }
  // From 0 to a variable limit.
  static void upZ1(int a, int b) { n = 0; s = 0; for (int i = 0; i <= b; i += 1) { n++; s = s * 31 + i; } }
  static void upZ3(int a, int b) { n = 0; s = 0; for (int i = 0; i <= b; i += 3) { n++; s = s * 31 + i; } }
  // From a variable start to a constant limit.
  static void upC1(int a, int b) { n = 0; s = 0; for (int i = a; i <= MAX - 8; i += 1) { n++; s = s * 31 + i; } }
  static void upC8(int a, int b) { n = 0; s = 0; for (int i = a; i <= MAX - 8; i += 8) { n++; s = s * 31 + i; } }
  static void downC1(int a, int b) { n = 0; s = 0; for (int i = a; i >= MIN + 1; i -= 1) { n++; s = s * 31 + i; } }
  static void downC3(int a, int b) { n = 0; s = 0; for (int i = a; i >= MIN + 3; i -= 3) { n++; s = s * 31 + i; } }
  // The variable only in products with a constant.
  static void linZ12(int a, int b) { n = 0; s = 0; for (int i = 0; i <= b; i += 1) { n++; s = s + i * 12; } }
  static void linZ4(int a, int b) { n = 0; s = 0; for (int i = 0; i <= b; i += 1) { n++; s = s + i * 4; } }
  static void linV12(int a, int b) { n = 0; s = 0; for (int i = a; i <= b; i += 1) { n++; s = s + i * 12; } }
  // Both bounds constant.
  static void once(int a, int b) { n = 0; s = 0; for (int i = 7; i <= 9; i += 3) { n++; s = s * 31 + i; } }
  static void never(int a, int b) { n = 0; s = 0; for (int i = 3; i <= 2; i += 1) { n++; s = s * 31 + i; } }
  static void four(int a, int b) { n = 0; s = 0; for (int i = 0; i <= 10; i += 3) { n++; s = s * 31 + i; } }
  static void downFour(int a, int b) { n = 0; s = 0; for (int i = 13; i >= 0; i -= 4) { n++; s = s * 31 + i; } }
  static void atMin(int a, int b) { n = 0; s = 0; for (int i = MIN; i <= MIN + 5; i += 2) { n++; s = s * 31 + i; } }
  static void atMax(int a, int b) { n = 0; s = 0; for (int i = MAX - 6; i <= MAX - 1; i += 1) { n++; s = s * 31 + i; } }
  static void downAtMax(int a, int b) { n = 0; s = 0; for (int i = MAX; i >= MAX - 7; i -= 3) { n++; s = s * 31 + i; } }
  static void downAtMin(int a, int b) { n = 0; s = 0; for (int i = MIN + 9; i >= MIN + 4; i -= 4) { n++; s = s * 31 + i; } }

  static int[] values() {
    int[] v = new int[60];
    int k = 0;
    for (int i = 0; i < 10; i++) v[k++] = MIN + i;
    for (int i = -10; i <= 10; i++) v[k++] = i;
    for (int i = 9; i >= 0; i--) v[k++] = MAX - i;
    v[k++] = 100; v[k++] = -100; v[k++] = 1000; v[k++] = -1000;
    v[k++] = 2999; v[k++] = -2999; v[k++] = MAX - 3000; v[k++] = MIN + 3000;
    v[k++] = 1 << 20; v[k++] = (1 << 20) + 1000; v[k++] = -(1 << 20); v[k++] = 65535; v[k++] = 65536;
    int[] r = new int[k];
    System.arraycopy(v, 0, r, 0, k);
    return r;
  }

  // Whether the loop from a to b (inclusive) by step ends in Java, and
  // after how many iterations (-1: too many or never).
  static long trips(int a, int b, int step) {
    if (step > 0 ? a > b : a < b) return 0;
    if (step > 0 ? b > MAX - step : b < MIN - step) return -1;
    long t = ((long) b - a) / step + 1;
    return t <= 3000 ? t : -1;
  }

  static void row(String name, int a, int b) {
    if (name.equals("upV1")) upV1(a, b);
    else if (name.equals("upV2")) upV2(a, b);
    else if (name.equals("upV3")) upV3(a, b);
    else if (name.equals("upV8")) upV8(a, b);
    else if (name.equals("downV1")) downV1(a, b);
    else if (name.equals("downV2")) downV2(a, b);
    else if (name.equals("downV3")) downV3(a, b);
    else if (name.equals("downV8")) downV8(a, b);
    else if (name.equals("upZ1")) upZ1(a, b);
    else if (name.equals("upZ3")) upZ3(a, b);
    else if (name.equals("upC1")) upC1(a, b);
    else if (name.equals("upC8")) upC8(a, b);
    else if (name.equals("downC1")) downC1(a, b);
    else if (name.equals("downC3")) downC3(a, b);
    else if (name.equals("linZ12")) linZ12(a, b);
    else if (name.equals("linZ4")) linZ4(a, b);
    else if (name.equals("linV12")) linV12(a, b);
    else if (name.equals("once")) once(a, b);
    else if (name.equals("never")) never(a, b);
    else if (name.equals("four")) four(a, b);
    else if (name.equals("downFour")) downFour(a, b);
    else if (name.equals("atMin")) atMin(a, b);
    else if (name.equals("atMax")) atMax(a, b);
    else if (name.equals("downAtMax")) downAtMax(a, b);
    else if (name.equals("downAtMin")) downAtMin(a, b);
    else throw new IllegalArgumentException(name);
    System.out.println(name + " " + a + " " + b + " " + n + " " + s);
  }

  public static void main(String[] args) {
    int[] v = values();
    String[] both = {"upV1", "upV2", "upV3", "upV8", "downV1", "downV2", "downV3", "downV8", "linV12"};
    int[] bothSteps = {1, 2, 3, 8, -1, -2, -3, -8, 1};
    for (int m = 0; m < both.length; m++)
      for (int i = 0; i < v.length; i++)
        for (int j = 0; j < v.length; j++)
          if (trips(v[i], v[j], bothSteps[m]) >= 0) row(both[m], v[i], v[j]);
    String[] toB = {"upZ1", "upZ3", "linZ12", "linZ4"};
    int[] toBSteps = {1, 3, 1, 1};
    for (int m = 0; m < toB.length; m++)
      for (int j = 0; j < v.length; j++)
        if (trips(0, v[j], toBSteps[m]) >= 0) row(toB[m], 0, v[j]);
    String[] fromA = {"upC1", "upC8", "downC1", "downC3"};
    int[] fromASteps = {1, 8, -1, -3};
    int[] fromALimits = {MAX - 8, MAX - 8, MIN + 1, MIN + 3};
    for (int m = 0; m < fromA.length; m++)
      for (int i = 0; i < v.length; i++)
        if (trips(v[i], fromALimits[m], fromASteps[m]) >= 0) row(fromA[m], v[i], 0);
    String[] fixed = {"once", "never", "four", "downFour", "atMin", "atMax", "downAtMax", "downAtMin"};
    for (int m = 0; m < fixed.length; m++) row(fixed[m], 0, 0);
  }
}
