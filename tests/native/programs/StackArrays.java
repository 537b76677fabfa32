// Arrays that do not escape their method, which GENSTACKALLOC+ puts on the
// stack: lengths known only at run time move ESP while the method runs, so
// its frame must be addressed through EBP; an array of arrays of run-time
// length gets null rows, as on the heap.
public class StackArrays {
  static int one(int n) {
    int[] a = new int[n];
    a[0] = 7;
    return a[0] + a.length;
  }

  static int rows(int n) {
    int[][] a = new int[n][];
    a[1] = new int[2];
    return a.length + (a[0] == null ? 1 : 0) + a[1].length;
  }

  static long sum(int n, int k) {
    long[] a = new long[n];
    int[] b = new int[k];
    for (int i = 0; i < n; i++) a[i] = (long) i << 33;
    for (int i = 0; i < k; i++) b[i] = i + 1;
    long s = 0;
    for (int i = 0; i < n; i++) s += a[i] >> 33;
    for (int i = 0; i < k; i++) s += b[i];
    return s + a.length + b.length;
  }

  public static void main(String[] args) {
    System.out.println(one(3) + " " + one(1));
    System.out.println(rows(4) + " " + rows(2));
    System.out.println(sum(5, 3) + " " + sum(1, 100));
  }
}
