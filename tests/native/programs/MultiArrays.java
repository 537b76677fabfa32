// Multi-dimensional arrays: new with every dimension given and with the
// last ones left open, jagged rows filled later, rows shared between
// arrays, arrays of every element type with their default values, lengths
// of each level, sums and transposes, array initialisers nested three
// deep, a negative or bad length in any dimension, and an index error in
// an inner dimension.
public class MultiArrays {
  static int sum(int[][] m) {
    int s = 0;
    for (int i = 0; i < m.length; i++)
      for (int j = 0; j < m[i].length; j++) s += m[i][j];
    return s;
  }

  static int[][] transpose(int[][] m) {
    int[][] t = new int[m[0].length][m.length];
    for (int i = 0; i < m.length; i++)
      for (int j = 0; j < m[0].length; j++) t[j][i] = m[i][j];
    return t;
  }

  static String text(int[][] m) {
    StringBuffer b = new StringBuffer("[");
    for (int i = 0; i < m.length; i++) {
      b.append(i == 0 ? "[" : " [");
      if (m[i] == null) b.append("null");
      else
        for (int j = 0; j < m[i].length; j++) b.append(j == 0 ? "" : ",").append(m[i][j]);
      b.append(']');
    }
    return b.append(']').toString();
  }

  static String make(int a, int b, int c) {
    try {
      long[][][] x = new long[a][b][c];
      return "ok " + x.length + (a > 0 ? "/" + x[0].length : "") + (a > 0 && b > 0 ? "/" + x[0][0].length : "");
    } catch (NegativeArraySizeException e) {
      return "negative " + e.getMessage();
    }
  }

  public static void main(String[] args) {
    int[][] grid = new int[3][4];
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 4; j++) grid[i][j] = i * 10 + j;
    System.out.println(text(grid) + " sum " + sum(grid) + " " + text(transpose(grid)));
    int[][] jagged = new int[4][];
    System.out.println(text(jagged));
    for (int i = 0; i < jagged.length; i++) {
      jagged[i] = new int[i + 1];
      for (int j = 0; j <= i; j++) jagged[i][j] = (i == 0 || j == 0 || j == i) ? 1 : jagged[i - 1][j - 1] + jagged[i - 1][j];
    }
    System.out.println(text(jagged) + " sum " + sum(jagged));
    jagged[3] = jagged[1];
    jagged[1][0] = 99;
    System.out.println("shared " + text(jagged) + " " + (jagged[1] == jagged[3]));

    int[][][] cube = new int[2][3][4];
    int n = 0;
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 3; j++)
        for (int k = 0; k < 4; k++) cube[i][j][k] = n++;
    System.out.println("cube " + cube.length + cube[1].length + cube[1][2].length + " " + cube[1][2][3] + " "
                       + cube[0][1][2] + " " + sum(cube[1]));
    int[][][] open = new int[2][][];
    open[0] = new int[2][];
    open[0][1] = new int[] {5, 6};
    System.out.println("open " + (open[1] == null) + " " + (open[0][0] == null) + " " + open[0][1][1]);

    long[][] longs = new long[2][2];
    double[][] doubles = new double[2][3];
    float[][] floats = new float[1][1];
    char[][] chars = new char[2][2];
    boolean[][] booleans = new boolean[2][1];
    byte[][] bytes = new byte[1][2];
    short[][] shorts = new short[2][1];
    String[][] strings = new String[2][2];
    Object[][][] objects = new Object[1][1][1];
    System.out.println("defaults " + longs[1][1] + " " + doubles[1][2] + " " + floats[0][0] + " " + (int) chars[1][0]
                       + " " + booleans[1][0] + " " + bytes[0][1] + " " + shorts[1][0] + " " + strings[1][1] + " "
                       + objects[0][0][0]);
    longs[0][1] = Long.MIN_VALUE;
    doubles[1][0] = -0.0;
    chars[0][0] = 'z';
    booleans[0][0] = true;
    bytes[0][0] = (byte) 200;
    shorts[0][0] = -1;
    strings[0] = new String[] {"x", "y", "z"};
    objects[0][0] = strings;
    System.out.println("stored " + longs[0][1] + " " + doubles[1][0] + " " + chars[0][0] + " " + booleans[0][0] + " "
                       + bytes[0][0] + " " + shorts[0][0] + " " + strings[0].length + strings[0][2] + " "
                       + ((String[][]) objects[0][0])[0][1] + " " + strings.getClass().getName() + " "
                       + objects[0].getClass().getName() + " " + longs[1].getClass().getName());

    int[][][] init = {{{1, 2}, {3}}, {{}, {4, 5, 6}}, {}};
    StringBuffer b = new StringBuffer("init");
    for (int i = 0; i < init.length; i++) {
      b.append(" |");
      for (int j = 0; j < init[i].length; j++) b.append(' ').append(init[i][j].length).append(':').append(sum(init[i]));
    }
    System.out.println(b);
    char[][] board = {"abc".toCharArray(), "def".toCharArray(), "ghi".toCharArray()};
    StringBuffer diag = new StringBuffer();
    for (int i = 0; i < 3; i++) diag.append(board[i][i]).append(board[i][2 - i]);
    System.out.println("board " + diag);

    System.out.println(make(2, 3, 4) + " | " + make(0, 5, 5) + " | " + make(3, 0, -1) + " | " + make(2, -1, 3) + " | "
                       + make(-2, 1, 1) + " | " + make(1, 1, 0));
    try {
      grid[1][4] = 5;
      System.out.println("stored past a row");
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("inner index " + e.getClass().getName());
    }
    try {
      System.out.println(jagged[2][-1]);
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("negative index " + e.getClass().getName());
    }
    int[][] nulls = new int[2][];
    try {
      nulls[1][0] = 3;
    } catch (NullPointerException e) {
      System.out.println("null row " + e.getClass().getName());
    }
    double[][] matrix = {{1, 2}, {3, 4}};
    double[][] product = new double[2][2];
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++)
        for (int k = 0; k < 2; k++) product[i][j] += matrix[i][k] * matrix[k][j];
    System.out.println("product " + product[0][0] + " " + product[0][1] + " " + product[1][0] + " " + product[1][1]);
  }
}
