// A try statement whose protected code ends with a throw, nested at the
// start of a try statement with a finally and followed by more code: the
// bytecode is also that of one try statement whose catch holds that code,
// and it was read so, with the protected code's jump past its catch going
// into the catch.  An exception of the code after the inner statement was
// then caught by the inner statement's handler, which ran that code again.
public class NestedTryEndingInThrow {
  static final Object LOCK = new Object();
  static StringBuffer trace = new StringBuffer();

  static int withSync(int i) {
    int k = i * 3;
    try {
      try {
        if (i < 2) throw new IllegalStateException();
      } catch (NullPointerException e) {
        trace.append("inner ");
      }
      synchronized (LOCK) {
        trace.append("sync ");
        if ((i & 1) == 0) k += ((Object) (i > 5 ? null : "s")).hashCode() & 1;
      }
    } finally {
      trace.append("finally ");
    }
    return k;
  }

  static int plain(int[] a, int i) {
    int k = 0;
    try {
      try {
        if (i > 1) throw new ArithmeticException();
      } catch (ArrayIndexOutOfBoundsException e) {
        trace.append("inner ");
        k = -1;
      }
      k += a[i];
    } finally {
      trace.append("finally ");
    }
    return k;
  }

  public static void main(String[] args) {
    int[] a = {5, 6};
    for (int i = 0; i < 8; i++) {
      trace.setLength(0);
      try {
        trace.append(withSync(i)).append(' ');
      } catch (RuntimeException e) {
        trace.append(e.getClass().getName()).append(' ');
      }
      try {
        trace.append(plain(a, i - 1));
      } catch (RuntimeException e) {
        trace.append(e.getClass().getName());
      }
      System.out.println(i + ": " + trace);
    }
  }
}
