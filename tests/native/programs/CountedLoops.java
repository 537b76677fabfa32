// Counted loops over a variable bound: the counter's value after the loop,
// bounds at the ends of the int range, bodies that write the bound or the
// counter, break and continue, exceptions thrown in the body and caught
// outside it (the counter's value in the handler), and nested loops over
// array lengths and over variables, with indexes near the int range's ends.
public class CountedLoops {
  static final int MIN = Integer.MIN_VALUE;
  static final int MAX = Integer.MAX_VALUE;

  static String upTo(int start, int n) {
    int s = 0;
    int i;
    for (i = start; i < n; i++) {
      s += i;
      if (i - start > 5) s ^= 1;
    }
    return "upTo " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  static String upToCapped(int start, int n) {
    // Runs at most eight times so the ends of the range stay cheap.
    int s = 0;
    int i;
    int guard = 0;
    for (i = start; i < n; i++) {
      s += i;
      guard++;
      if (guard > 8) throw new IllegalStateException("ran on at " + i);
    }
    return "capped " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  static String downTo(int start, int n) {
    int s = 0;
    int i;
    int guard = 0;
    for (i = start; i > n; i--) {
      s += i;
      guard++;
      if (guard > 8) throw new IllegalStateException("ran on at " + i);
    }
    return "downTo " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  // i <= n with n = MAX wraps the counter: java goes on past MAX.
  static String upToInclusive(int start, int n) {
    int[] a = new int[4];
    int i = 0;
    try {
      for (i = start; i <= n; i++) a[i - start] = i;
      return "incl " + start + " " + n + " -> i=" + i;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "incl " + start + " " + n + " trapped at i=" + i + " a0=" + a[0];
    }
  }

  static String upToMaxConst(int start) {
    int[] a = new int[4];
    int i = 0;
    try {
      for (i = start; i <= 2147483647; i++) a[i - start] = i;
      return "inclMax " + start + " -> i=" + i;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "inclMax " + start + " trapped at i=" + i;
    }
  }

  static String downToMinConst(int start) {
    int[] a = new int[4];
    int i = 0;
    try {
      for (i = start; i >= -2147483648; i--) a[start - i] = i;
      return "inclMin " + start + " -> i=" + i;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "inclMin " + start + " trapped at i=" + i;
    }
  }

  // Steps of two towards MAX wrap past it.
  static String byTwo(int start, int n) {
    int[] a = new int[8];
    int i = 0;
    try {
      for (i = start; i < n; i += 2) a[(i - start) >> 1] = i;
      return "byTwo " + start + " " + n + " -> i=" + i;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "byTwo " + start + " " + n + " trapped at i=" + i;
    }
  }

  static String writesBound(int n) {
    int i;
    int s = 0;
    for (i = 0; i < n; i++) {
      s += i;
      if (i == 3) n = 6;
    }
    return "writesBound -> i=" + i + " n=" + n + " s=" + s;
  }

  static String writesCounter(int n) {
    int i;
    int s = 0;
    for (i = 0; i < n; i++) {
      s += i;
      if (i == 2) i += 3;
    }
    return "writesCounter -> i=" + i + " s=" + s;
  }

  static String breaks(int n, int at) {
    int i;
    int s = 0;
    for (i = 0; i < n; i++) {
      if (i == at) break;
      s += i;
    }
    return "breaks -> i=" + i + " s=" + s;
  }

  static String continues(int n) {
    int i;
    int s = 0;
    for (i = 0; i < n; i++) {
      if ((i & 1) == 0) continue;
      s += i;
    }
    return "continues -> i=" + i + " s=" + s;
  }

  // The increment at the start of the body.
  static String incFirst(int start, int n) {
    int i = start;
    int s = 0;
    while (i < n) {
      i++;
      s += i;
    }
    return "incFirst " + start + " " + n + " -> i=" + i + " s=" + s;
  }

  static String incFirstConst(int start) {
    int i = start;
    int s = 0;
    while (i < 5) {
      i++;
      s += i;
    }
    return "incFirstConst " + start + " -> i=" + i + " s=" + s;
  }

  static String trapInBody(int[] a, int n) {
    int i = -1;
    int s = 0;
    try {
      for (i = 0; i < n; i++) s += a[i];
      return "trap " + n + " -> i=" + i + " s=" + s;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "trap " + n + " caught at i=" + i + " s=" + s;
    } catch (NullPointerException e) {
      return "trap " + n + " null at i=" + i;
    }
  }

  static String divInBody(int n, int zeroAt) {
    int i = -1;
    int s = 0;
    try {
      for (i = 0; i < n; i++) s += 100 / (i - zeroAt);
      return "div " + n + " -> i=" + i + " s=" + s;
    } catch (ArithmeticException e) {
      return "div " + n + " caught at i=" + i + " s=" + s;
    }
  }

  // Indexes the counter plus or minus a constant.
  static String shifted(int[] a, int n, int from) {
    int i = -1;
    int s = 0;
    try {
      for (i = from; i < n; i++) s += a[i + 1] - a[i - 1];
      return "shifted " + n + " " + from + " -> i=" + i + " s=" + s;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "shifted " + n + " " + from + " caught at i=" + i + " s=" + s;
    }
  }

  static String farShifted(int[] a, int n, int from) {
    int i = -1;
    int s = 0;
    try {
      for (i = from; i < n; i++) s += a[i + 2147483647];
      return "far+ " + from + " -> i=" + i + " s=" + s;
    } catch (ArrayIndexOutOfBoundsException e) {
      s++;
    }
    int j = -1;
    try {
      for (j = from; j < n; j++) s += a[j - 2147483647];
      return "far- " + from + " -> j=" + j + " s=" + s;
    } catch (ArrayIndexOutOfBoundsException e) {
      s++;
    }
    int k = -1;
    try {
      for (k = from; k < n; k++) s += a[k - -2147483648];
      return "farMin " + from + " -> k=" + k + " s=" + s;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "far " + from + " caught at i=" + i + " j=" + j + " k=" + k + " s=" + s;
    }
  }

  static String downShifted(int[] a, int start, int n) {
    int i = -1;
    int s = 0;
    try {
      for (i = start; i > n; i--) s += a[i - 1] * 3 + a[i];
      return "downShifted " + start + " " + n + " -> i=" + i + " s=" + s;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "downShifted " + start + " " + n + " caught at i=" + i + " s=" + s;
    }
  }

  static long nested(int[][] m, int n) {
    long s = 0;
    for (int i = 0; i < m.length; i++) {
      int[] row = m[i];
      for (int j = 0; j < n; j++) {
        for (int k = 0; k < row.length; k++) s += (long) row[k] * (j + 1) + k;
        for (int k = 1; k < n; k++) s ^= row[k - 1] + k;
      }
    }
    return s;
  }

  static String nestedTrap(int[][] m, int n) {
    int i = -1, j = -1;
    long s = 0;
    try {
      for (i = 0; i < n; i++)
        for (j = 0; j < n; j++) s += m[i][j];
      return "nestedTrap " + n + " -> i=" + i + " j=" + j + " s=" + s;
    } catch (ArrayIndexOutOfBoundsException e) {
      return "nestedTrap " + n + " caught at i=" + i + " j=" + j + " s=" + s;
    }
  }

  static int sideEffects;

  static int start(int v) {
    sideEffects++;
    return v;
  }

  static String startOnce(int n) {
    int i;
    int s = 0;
    for (i = start(2); i < n; i++) s += i;
    return "startOnce " + n + " -> i=" + i + " s=" + s + " calls=" + sideEffects;
  }

  public static void main(String[] args) {
    int[][] bounds = {
      {0, 0}, {0, 5}, {5, 5}, {6, 5}, {-3, 2}, {MIN, MIN}, {MIN + 2, MIN}, {MAX, MAX - 2}, {MIN, MIN + 3},
      {MAX - 3, MAX}, {MAX, MAX}, {MAX - 1, MAX}, {-1, MAX - MAX}, {MIN + 1, MIN},
    };
    for (int q = 0; q < bounds.length; q++) {
      int[] b = bounds[q];
      System.out.println(upToCapped(b[0], b[1]));
      System.out.println(downTo(b[1], b[0]));
      System.out.println(downTo(b[0], b[1]));
      System.out.println(upToInclusive(b[0], b[1]));
      System.out.println(byTwo(b[0], b[1]));
      System.out.println(incFirst(b[0], b[1] < b[0] + 9 || b[0] > b[1] ? b[1] : b[0] + 9));
    }
    System.out.println(upTo(0, 10));
    System.out.println(upTo(3, 4));
    System.out.println(upTo(10, 3));
    System.out.println(upTo(0, MIN));
    System.out.println(upTo(MAX, MIN));
    System.out.println(upToMaxConst(MAX - 2));
    System.out.println(downToMinConst(MIN + 2));
    System.out.println(writesBound(10));
    System.out.println(writesBound(2));
    System.out.println(writesCounter(10));
    System.out.println(breaks(10, 4));
    System.out.println(breaks(3, 4));
    System.out.println(continues(9));
    System.out.println(incFirstConst(0));
    System.out.println(incFirstConst(5));
    System.out.println(incFirstConst(9));
    System.out.println(incFirstConst(MAX));
    int[] a = {1, 2, 3, 4, 5, 6, 7, 8};
    System.out.println(trapInBody(a, 8));
    System.out.println(trapInBody(a, 11));
    System.out.println(trapInBody(a, MIN));
    System.out.println(trapInBody(null, 3));
    System.out.println(trapInBody(null, 0));
    System.out.println(divInBody(10, 4));
    System.out.println(divInBody(3, 4));
    System.out.println(shifted(a, 7, 1));
    System.out.println(shifted(a, 8, 1));
    System.out.println(shifted(a, 5, 0));
    System.out.println(shifted(a, MIN, 0));
    System.out.println(shifted(a, MAX, MAX - 2));
    System.out.println(farShifted(a, 3, 0));
    System.out.println(farShifted(a, 3, MIN));
    System.out.println(farShifted(a, MIN + 4, MIN));
    System.out.println(downShifted(a, 7, 0));
    System.out.println(downShifted(a, 7, -1));
    System.out.println(downShifted(a, 9, 3));
    System.out.println(downShifted(a, MIN, MAX));
    int[][] m = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    System.out.println(nested(m, 3));
    System.out.println(nested(m, 0));
    System.out.println(nested(m, 1));
    System.out.println(nestedTrap(m, 3));
    System.out.println(nestedTrap(m, 4));
    System.out.println(nestedTrap(m, MIN));
    System.out.println(startOnce(5));
    System.out.println(startOnce(MIN));
  }
}
