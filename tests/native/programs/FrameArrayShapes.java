// Arrays of more than one dimension that never leave their method, made
// with one length or several, constant or known only at run time (with
// GENSTACKALLOC+ only what the frame can hold goes there).
public class FrameArrayShapes {
  static int fixed(int n) {
    int[][] g = new int[2][3];
    g[1][2] = n;
    return g[1][2] + g.length + g[0].length;
  }

  static int outerRunTime(int n) {
    int[][] g = new int[n][3];
    g[1][2] = n;
    return g[1][2] + g.length + g[0].length;
  }

  static int innerRunTime(int n) {
    int[][] g = new int[2][n];
    g[1][2] = n;
    return g[1][2] + g.length + g[0].length;
  }

  static int rowsOnly(int n) {
    int[][] g = new int[n][];
    g[1] = new int[4];
    g[1][2] = n;
    return g[1][2] + g.length + (g[0] == null ? 1 : 0);
  }

  static int constantRows(int n) {
    int[][] g = new int[3][];
    g[1] = new int[n];
    g[1][2] = n;
    return g[1][2] + g.length + (g[0] == null ? 1 : 0);
  }

  static long threeLevels(int n) {
    long[][][] g = new long[2][n][];
    g[1][2] = new long[2];
    g[1][2][1] = (long) n << 33;
    return (g[1][2][1] >> 33) + g.length + g[1].length + (g[0][0] == null ? 100 : 0);
  }

  static int references(int n) {
    Object[][] g = new Object[n][2];
    g[1][1] = "xyz";
    return g.length + g[1].length + ((String) g[1][1]).length();
  }

  static String chars(int n) {
    char[][] g = new char[n][];
    for (int i = 0; i < n; i++) {
      g[i] = new char[i + 1];
      for (int j = 0; j <= i; j++) g[i][j] = (char) ('a' + i + j);
    }
    StringBuffer b = new StringBuffer();
    for (int i = 0; i < g.length; i++) b.append(g[i]).append(' ');
    return b.toString();
  }

  public static void main(String[] args) {
    System.out.println(fixed(5) + " " + outerRunTime(5) + " " + innerRunTime(5) + " " + rowsOnly(5) + " "
                       + constantRows(5) + " " + threeLevels(5) + " " + references(5));
    System.out.println(chars(4));
    try {
      System.out.println(rowsOnly(-1));
    } catch (NegativeArraySizeException e) {
      System.out.println("rows -1: NegativeArraySizeException");
    }
  }
}
