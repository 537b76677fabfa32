// Labelled loops: break and continue to outer for, while and do loops from
// two and three levels deep, labelled blocks left by break, loops whose
// conditions have side effects, a search that leaves early, continue to
// an outer do-while (its condition runs), and loops that never run.
public class LabelledLoops {
  static int evaluations;

  static boolean below(int i, int n) {
    evaluations++;
    return i < n;
  }

  static String search(int[][] grid, int target) {
    int row = -1, col = -1;
    found:
    for (int i = 0; i < grid.length; i++) {
      for (int j = 0; j < grid[i].length; j++) {
        if (grid[i][j] == target) {
          row = i;
          col = j;
          break found;
        }
      }
    }
    return row + "," + col;
  }

  public static void main(String[] args) {
    StringBuffer b = new StringBuffer();
    outer:
    for (int i = 0; i < 6; i++) {
      for (int j = 0; j < 6; j++) {
        if (j > i) continue outer;
        if (i + j == 7) break outer;
        b.append(i).append(j).append(' ');
      }
    }
    System.out.println("for " + b);

    b.setLength(0);
    int i = 0;
    rows:
    while (i < 5) {
      int j = 0;
      i++;
      while (true) {
        j++;
        if (j == i) continue rows;
        if (i * j == 12) break rows;
        b.append(i * j).append(' ');
      }
    }
    System.out.println("while " + b + "i=" + i);

    b.setLength(0);
    int k = 0;
    int guard = 0;
    again:
    do {
      k++;
      int m = 0;
      do {
        m++;
        if (m == 2) continue;
        if (m == 4) continue again;
        b.append(k).append(':').append(m).append(' ');
      } while (m < 5);
      b.append("end ");
    } while (k < 3 && ++guard < 10);
    System.out.println("do " + b + "k=" + k + " guard=" + guard);

    b.setLength(0);
    int total = 0;
    a:
    for (int x = 0; x < 4; x++) {
      bb:
      for (int y = 0; y < 4; y++) {
        for (int z = 0; z < 4; z++) {
          total++;
          if (z == y) continue bb;
          if (x + y + z == 6) continue a;
          if (x == 3 && y == 2) break a;
          b.append(x).append(y).append(z).append(' ');
        }
      }
      b.append("| ");
    }
    System.out.println("three " + total + " " + b);

    b.setLength(0);
    block:
    {
      b.append("in ");
      if (b.length() > 2) break block;
      b.append("never ");
    }
    int found = 0;
    checks:
    {
      for (int n = 2; n < 50; n++) {
        boolean prime = true;
        for (int d = 2; d * d <= n; d++)
          if (n % d == 0) {
            prime = false;
            break;
          }
        if (prime && n > 40) {
          found = n;
          break checks;
        }
      }
      found = -1;
    }
    System.out.println("block " + b + found);

    int[][] grid = {{1, 2, 3}, {4, 5}, {}, {6, 7, 8, 9}};
    for (int t = 0; t <= 10; t += 2) System.out.print(search(grid, t) + " ");
    System.out.println();

    evaluations = 0;
    int count = 0;
    scan:
    for (int p = 0; below(p, 10); p++) {
      for (int q = 0; below(q, p); q++) {
        if ((p + q) % 4 == 3) continue scan;
        count++;
      }
    }
    System.out.println("evaluations " + evaluations + " count " + count);

    int never = 0;
    for (int n = 10; n < 5; n++) never++;
    while (never > 0) never--;
    empty:
    for (;;) {
      for (;;) break empty;
    }
    long sum = 0;
    w:
    for (long l = 1; l < 1L << 40; l <<= 3) {
      for (int s = 0; s < 3; s++) {
        if (l > 1L << 30) break w;
        if (s == 1) continue w;
        sum += l + s;
      }
    }
    System.out.println("misc " + never + " " + sum);
  }
}
