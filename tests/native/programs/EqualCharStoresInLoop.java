// Repeated compound updates of one array element of an unsigned or a
// narrow type inside a loop: the loop optimiser regroups the sum so that
// its loop-invariant operands are added once before the loop, and that
// partial sum must keep the class of the element (a char sum stays
// unsigned) for the sum in the loop to wrap as Java's does.
public class EqualCharStoresInLoop {
  // Two equal stores of a char difference per iteration, with guards that
  // leave the loop from its middle.
  static long twoCharStores(int n, char[] a) {
    int guard = 0;
    int i = 0;
    while (i <= 0) {
      if (++guard > 300) break;
      char c = (char) 0;
      if (++guard > 300) break;
      a[0] -= (char) (c + n);
      a[0] -= (char) (c + n);
    }
    return guard * 1000003L + a[0];
  }

  // The variant element read first, invariant operands after it.
  static int charSums(char[] a, int x, int y, int rounds) {
    for (int r = 0; r < rounds; r++) {
      a[1] += (char) x;
      a[1] += (char) y;
      a[2] -= (char) (x + y);
      a[2] -= (char) (x - y);
    }
    return a[1] * 65536 + a[2];
  }

  static int shortSums(short[] a, int x, int rounds) {
    for (int r = 0; r < rounds; r++) {
      a[0] += (short) x;
      a[0] += (short) x;
      a[1] -= (short) (x * 3);
      a[1] -= (short) (x * 3);
    }
    return a[0] * 70000 + a[1];
  }

  static int byteSums(byte[] a, int x, int rounds) {
    for (int r = 0; r < rounds; r++) {
      a[0] += (byte) x;
      a[0] -= (byte) (x + 1);
      a[0] -= (byte) (x + 1);
    }
    return a[0];
  }

  // A char local updated twice per iteration with the same invariant.
  static int charLocal(int x, int rounds) {
    char c = (char) 7;
    for (int r = 0; r < rounds; r++) {
      c -= (char) x;
      c -= (char) x;
    }
    return c;
  }

  public static void main(String[] args) {
    int[][] cases = {{0, 0}, {1, 1}, {5, 3}, {-1, 2}, {40000, 7}, {65535, 300}, {-70000, 1000}};
    for (int k = 0; k < cases.length; k++) {
      int x = cases[k][0], rounds = cases[k][1];
      char[] c = {(char) 9, (char) 65530, (char) 3};
      short[] s = {(short) -5, (short) 32000};
      byte[] b = {(byte) 120};
      System.out.println("case " + x + " " + rounds + ": " + twoCharStores(x, new char[] {(char) 100}) + " "
          + charSums(c, x, x / 3 + 1, rounds) + " " + shortSums(s, x, rounds) + " " + byteSums(b, x, rounds) + " "
          + charLocal(x, rounds) + " " + (int) c[0] + " " + (int) c[1] + " " + (int) c[2] + " " + s[0] + " " + s[1]
          + " " + b[0]);
    }
  }
}
