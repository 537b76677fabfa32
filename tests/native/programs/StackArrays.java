// Arrays that do not escape their method, which GENSTACKALLOC+ puts on the
// stack: lengths known only at run time move ESP while the method runs, so
// its frame must be addressed through EBP; an array of arrays of run-time
// length gets null rows, as on the heap.  An element past the end of an
// array of constant length, read or written at a constant index behind the
// bounds check that fails, throws as on the heap (and the value returned
// through a finally has a home inside the frame).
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

  static int finallies;

  static int pastEnd(int mode) {
    try {
      if (mode == 3) {
        int[] a = new int[1];
        return a[mode];
      }
      if (mode == 4) {
        long[] b = new long[2];
        b[mode] = 5L;
        return (int) b[0];
      }
      return mode;
    } catch (ArrayIndexOutOfBoundsException e) {
      return -mode;
    } finally {
      finallies++;
    }
  }

  public static void main(String[] args) {
    System.out.println(one(3) + " " + one(1));
    System.out.println(rows(4) + " " + rows(2));
    System.out.println(sum(5, 3) + " " + sum(1, 100));
    System.out.println(pastEnd(2) + " " + pastEnd(3) + " " + pastEnd(4) + " " + finallies);
  }
}
