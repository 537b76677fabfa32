// Loops: labelled break and continue across nested loops, do-while,
// counting down, loops over longs, early exits.
public class Loops {
  public static void main(String[] args) {
    StringBuffer b = new StringBuffer();
    outer:
    for (int i = 0; i < 5; i++) {
      for (int j = 0; j < 5; j++) {
        if (j == 3) continue outer;
        if (i == 3) break outer;
        b.append(i).append(j).append(' ');
      }
    }
    System.out.println(b);
    int primes = 0;
    candidates:
    for (int n = 2; n < 100; n++) {
      for (int d = 2; d * d <= n; d++)
        if (n % d == 0) continue candidates;
      primes++;
    }
    System.out.println("primes below 100: " + primes);
    int k = 10, steps = 0;
    do {
      k = (k % 2 == 0) ? k / 2 : 3 * k + 1;
      steps++;
    } while (k != 1);
    System.out.println("collatz 10: " + steps);
    long sum = 0;
    for (long x = 1000000000000L; x > 0; x /= 3) sum += x % 7;
    System.out.println("long loop " + sum);
    int count = 0;
    search:
    while (true) {
      count++;
      int i = 0;
      while (i < count) {
        if (count * i == 42) break search;
        i++;
      }
      if (count > 100) break;
    }
    System.out.println("search " + count);
    int down = 0;
    for (int i = 10; i-- > 0;) down += i;
    System.out.println("down " + down);
    int[][] m = new int[4][4];
    int filled = 0;
    rows:
    for (int r = 0; r < 4; r++) {
      cols:
      for (int c = 0; c < 4; c++) {
        if (c > r) continue rows;
        if (r == 3 && c == 2) break cols;
        m[r][c] = ++filled;
      }
    }
    System.out.println("filled " + filled + " " + m[3][1] + " " + m[3][2]);
  }
}
