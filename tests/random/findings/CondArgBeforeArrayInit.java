// Found by tools/randjava (seed 1): a call whose receiver is made before
// a nested conditional (s ? (t != 0) : false) and whose next argument is
// an array initialiser.  The array's element stores make the values below
// it go into temporaries; the call on the conditional was put before the
// assignment of the conditional's last arm.
// natcomp: internal failure, ASSERT(FALSE,100) at line 48 of
// ControlFlow_index.cpp (statements out of order).
public class CondArgBeforeArrayInit {
  static boolean s1;
  static short t1;
  static double s3;

  static long f(StringBuffer b, float[] a) {
    return b.length() * 10 + (long) (a[0] + a[1]);
  }

  static String run() {
    StringBuffer b = new StringBuffer();
    s3 = f(b.append(s1 ? (t1 != 0) : false), new float[] {t1, 2.0f});
    return b + " " + s3;
  }

  public static void main(String[] args) {
    for (int i = 0; i < 4; i++) {
      s1 = i >= 2;
      t1 = (short) (i & 1);
      System.out.println(run());
    }
  }
}
