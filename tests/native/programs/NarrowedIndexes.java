// Array indexes narrowed to byte, short or char before use: the conversion
// changes the index, so a[(byte) 128] is a[-128] and throws, and
// a[(char) -1] is a[65535].
public class NarrowedIndexes {
  static int byteAt(int[] a, int k) { return a[(byte) k]; }
  static int shortAt(int[] a, int k) { return a[(short) k]; }
  static int charAt(int[] a, int k) { return a[(char) k]; }
  static void byteStore(long[] a, int k, long v) { a[(byte) k] = v; }
  static void charAdd(double[] a, int k) { a[(char) k] += 1.5; }
  static int widened(byte[] b, byte k) { return b[k] + b[(int) k] + b[(short) k]; }

  static void tryAt(int which, int[] a, int k) {
    try {
      int v = which == 0 ? byteAt(a, k) : which == 1 ? shortAt(a, k) : charAt(a, k);
      System.out.println("at " + which + " " + k + " = " + v);
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("at " + which + " " + k + " out of bounds");
    }
  }

  public static void main(String[] args) {
    int[] a = new int[70000];
    for (int i = 0; i < a.length; i++) a[i] = i * 3;
    int[] ks = {0, 5, 127, 128, 255, 256, 300, 32767, 32768, 65535, 65536, 65541, -1, -129};
    for (int w = 0; w < 3; w++)
      for (int i = 0; i < ks.length; i++) tryAt(w, a, ks[i]);

    long[] l = new long[400];
    try { byteStore(l, 384, 7L); System.out.println("store " + l[128]); }
    catch (ArrayIndexOutOfBoundsException e) { System.out.println("store out of bounds, l[128] = " + l[128]); }
    byteStore(l, 257, 9L);
    System.out.println("store " + l[1]);

    double[] d = new double[70000];
    charAdd(d, -1);
    charAdd(d, 65539);
    System.out.println("charAdd " + d[65535] + " " + d[3]);

    byte[] b = new byte[10];
    for (int i = 0; i < b.length; i++) b[i] = (byte) (i + 1);
    System.out.println("widened " + widened(b, (byte) 4));
  }
}
