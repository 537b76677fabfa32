// int and long arithmetic at the edges: MIN_VALUE / -1 and % -1, division
// and remainder by zero, shifts by 31, 32, 63, 64 and negative counts.
public class IntArith {
  static int[] ints = {0, 1, -1, 7, -7, Integer.MAX_VALUE, Integer.MIN_VALUE};
  static long[] longs = {0L, 1L, -1L, 7L, -7L, Long.MAX_VALUE, Long.MIN_VALUE, 1L << 40};
  static int[] counts = {0, 1, 31, 32, 33, 63, 64, 65, -1, -31, -32, -33};

  static void divide(int a, int b) {
    try {
      System.out.println(a + " / " + b + " = " + (a / b) + ", % = " + (a % b));
    } catch (ArithmeticException e) {
      System.out.println(a + " / " + b + ": ArithmeticException " + e.getMessage());
    }
  }

  static void divide(long a, long b) {
    try {
      System.out.println(a + "L / " + b + "L = " + (a / b) + ", % = " + (a % b));
    } catch (ArithmeticException e) {
      System.out.println(a + "L / " + b + "L: ArithmeticException " + e.getMessage());
    }
  }

  public static void main(String[] args) {
    for (int i = 0; i < ints.length; i++)
      for (int j = 0; j < ints.length; j++) divide(ints[i], ints[j]);
    for (int i = 0; i < longs.length; i++)
      for (int j = 0; j < longs.length; j++) divide(longs[i], longs[j]);
    for (int i = 0; i < counts.length; i++) {
      int n = counts[i];
      System.out.println("shift " + n + ": " + (1 << n) + " " + (-1 >> n) + " " + (-1 >>> n) + " "
                         + (Integer.MIN_VALUE >> n) + " " + (1L << n) + " " + (-1L >> n) + " " + (-1L >>> n) + " "
                         + (Long.MIN_VALUE >>> n));
    }
    int x = Integer.MAX_VALUE;
    long y = Long.MAX_VALUE;
    System.out.println("overflow: " + (x + 1) + " " + (x * 2) + " " + (-Integer.MIN_VALUE) + " " + (y + 1) + " "
                       + (y * 3) + " " + (-Long.MIN_VALUE));
    System.out.println("mixed: " + (x + 1L) + " " + (long) x * x + " " + (int) (y >> 1) + " " + (short) 70000 + " "
                       + (byte) 200 + " " + (char) -1 + 0);
    long acc = 1;
    for (int i = 0; i < 70; i++) acc = acc * 3 + i;
    System.out.println("acc " + acc);
  }
}
