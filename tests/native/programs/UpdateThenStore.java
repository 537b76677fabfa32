// The value of a compound assignment or increment of a static, taken before
// a later part of the expression writes the static again; element stores
// whose value is computed before the store's null and index checks throw;
// a finally that returns a long after two catches.
public class UpdateThenStore {
  static long sl = 0L;
  static int si;
  static short ss;
  static int[] ia = new int[] {0};
  static long[] nullLongs = null;
  static int[] shortInts = new int[1];
  static Object[] objs = null;
  static int calls;

  static int bump() {
    calls++;
    si = 40;
    return 3;
  }

  static int dropArray() {
    calls++;
    shortInts = null;
    return 4;
  }

  static void updates() {
    sl = 6L;
    long a = (sl >>= 1) + (sl = 1L);
    sl = 6L;
    long b = (sl *= 5L) * 100L + (sl = 2L);
    sl = 6L;
    long c = (sl <<= 2) - (sl = 3L);
    si = 7;
    int d = (si += 2) * 10 + (si = 4);
    si = 7;
    int e = (++si) * 10 + (si = 5);
    si = 7;
    int f = (si -= 1) + (si += 100);
    si = 7;
    int g = (si ^= 1) + bump() + si;
    ss = 30000;
    int h = (ss += 30000) + (ss = 1);
    int j = 1;
    int loc = (j += 2) * 10 + (j = 5) + (j *= 3);
    System.out.println("updates " + a + " " + b + " " + c + " " + d + " " + e + " " + f + " " + g + " " + h + " " + sl + " " + si
                       + " " + ss + " " + loc + " " + j);
  }

  static void stores() {
    int caught = 0;
    calls = 0;
    try {
      nullLongs[0] = bump();  // bump runs, then the store throws
    } catch (NullPointerException x) {
      caught += 1;
    }
    try {
      ia[5] = bump();  // bump runs, then the index check throws
    } catch (ArrayIndexOutOfBoundsException x) {
      caught += 10;
    }
    try {
      objs[0] = "x" + bump();
    } catch (NullPointerException x) {
      caught += 100;
    }
    // The array is read before the value drops it: the store lands in it.
    int[] before = shortInts;
    shortInts[0] = dropArray();
    int k = 0;
    ia[k] = (k = 0) + bump();
    System.out.println("stores " + caught + " " + calls + " " + before[0] + " " + (shortInts == null) + " " + ia[0]);
  }

  public static void main(String[] args) {
    updates();
    stores();
    Finally c = new Finally();
    c.f3 = new int[] {5};
    System.out.println("finally " + c.vm1() + " " + c.calls);
    c.f3 = new int[] {4};
    System.out.println("finally " + c.vm1() + " " + c.calls);
  }
}

class Finally {
  int[] f3;
  int calls;

  public void im0() {
    calls++;
  }

  long vm1() {
    try {
      new Finally().im0();
      im0();
    } catch (ClassCastException x4) {
    } catch (NegativeArraySizeException x5) {
    } finally {
      if (((this.f3[0] & 7) == 5)) return 7;
    }
    return 0L;
  }
}
