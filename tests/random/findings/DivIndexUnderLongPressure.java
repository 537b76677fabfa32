// Found by tools/randjava: the remainder that indexes an int array, under a
// compound multiplication by an assignment to a long static, inside
// try/catch/catch/finally in a synchronized method; with the index and null
// checks off the remainder folds into the element's address.
// Found under option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// natcomp, CHECKINDEX-CHECKNULL-CHECKTYPE-: Fault #951 (the register
// allocator offered no register to choose from).
public class DivIndexUnderLongPressure {
  static int s3 = 7;
  static long s8;
  static int calls;

  static void mix() {
    calls++;
  }

  public static void main(String[] args) {
    C1 c = new C1();
    c.f7 = new int[][] { { 1, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10 } };
    for (int i = 1; i >= 0; i--) {
      c.vm3(i);
      s3 -= 3;
    }
    int sum = 0;
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 5; j++) sum = sum * 31 + (c.f7[i] == null ? -1 : c.f7[i][j]);
    System.out.println(sum + " " + s8 + " " + calls);
  }
}

class C1 {
  int[][] f7;

  synchronized void vm3(int p11) {
    try {
      f7[0][p11 % 5] *= (DivIndexUnderLongPressure.s8 = DivIndexUnderLongPressure.s3);
      f7[p11] = null;
    } catch (IllegalStateException x0) {
    } catch (ArrayIndexOutOfBoundsException x1) {
    } finally {
      DivIndexUnderLongPressure.mix();
    }
  }
}
