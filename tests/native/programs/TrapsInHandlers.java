// Accesses through null inside a try whose value is returned: the access
// that stands for the null check must fault while its handler is still
// linked, before the try's exit code unlinks it.
public class TrapsInHandlers {
  int v = 5;

  static int length(int[] a) {
    try {
      return a.length;
    } catch (NullPointerException e) {
      return -98;
    }
  }

  static int element(int[] a, int k) {
    try {
      return a[k];
    } catch (NullPointerException e) {
      return -97;
    } catch (ArrayIndexOutOfBoundsException e) {
      return -96;
    }
  }

  static int field(TrapsInHandlers o) {
    try {
      return o.v;
    } catch (NullPointerException e) {
      return -95;
    }
  }

  public static void main(String[] args) {
    int[] four = new int[4];
    four[2] = 42;
    System.out.println(length(null) + " " + length(four));
    System.out.println(element(null, 0) + " " + element(four, 2) + " " + element(four, 4));
    System.out.println(field(null) + " " + field(new TrapsInHandlers()));
    int n = -83;
    try {
      int[][] bad = new int[2][n];
      System.out.println("no exception " + bad.length);
    } catch (NegativeArraySizeException e) {
      System.out.println("new int[2][-83]: NegativeArraySizeException");
    }
    try {
      int[][] bad = new int[2][-83];
      System.out.println("no exception " + bad.length);
    } catch (NegativeArraySizeException e) {
      System.out.println("new int[2][-83] constant: NegativeArraySizeException");
    }
  }
}
