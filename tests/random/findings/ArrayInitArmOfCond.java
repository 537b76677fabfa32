// Found by tools/randjava (seed 6013 at full size, option set NOOPTIMIZE+.):
// a conditional whose first arm is an array with an initialiser.  The
// array's statements (the allocation and its element stores) end right
// before the arm's goto, as if the arm had computed nothing there: the
// arms' values met in a temporary that the array's arm never assigned, so
// the conditional read an uninitialised temporary on that arm.
// natcomp: internal failure, ASSERT(FALSE,38) at line 146 of DAG.cpp.
public class ArrayInitArmOfCond {
  static double s0 = 0.0d;
  static int k;

  static class C1 {
    public Object im0() {
      return ((ArrayInitArmOfCond.s0 >= 0) ? new byte[] {((byte) 1)} : ((Object) new C1()));
    }

    public String toString() {
      return "C1";
    }
  }

  static Object pick(boolean c) {
    return c ? new int[] {k, k + 1, 7} : (Object) "none";
  }

  static long sum(boolean c, long[] other) {
    long[] a = c ? new long[] {1L, 2L, (long) k << 40} : other;
    long s = 0;
    for (int i = 0; i < a.length; i++) s = s * 31 + a[i];
    return s;
  }

  static String describe(Object o) {
    if (o instanceof byte[]) return "bytes " + ((byte[]) o).length + " " + ((byte[]) o)[0];
    if (o instanceof int[]) {
      int[] a = (int[]) o;
      return "ints " + a[0] + " " + a[1] + " " + a[2];
    }
    return String.valueOf(o);
  }

  public static void main(String[] args) {
    C1 c = new C1();
    for (k = 0; k < 2; k++) {
      s0 = k == 0 ? 1.0d : -1.0d;
      System.out.println(describe(c.im0()) + " " + describe(pick(k == 0)) + " " + describe(pick(k == 1)) + " "
                         + sum(k == 0, new long[] {9L}) + " " + sum(k == 1, new long[] {9L}));
    }
  }
}
