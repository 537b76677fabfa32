// Found by tools/randjava (seed 10335 at full size), option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// A byte array element copied to an element of the same array in a loop
// whose body has a try with a finally, the checks off: the byte registers
// other than EAX and EDX (kept for the long argument) were both owed to
// variables of earlier statements, and the allocator ended the compilation
// with fault #951 instead of sending one of those variables to memory.
public class ByteElementCopyUncheckedInLoop {
  static void mix(long v) {
  }

  static void mixd(double d) {
  }

  volatile static byte[] s2 = null;

  static String m1() {
    for (int i10 = 3; --i10 >= 0;) {
      s2[(0 & 0x7fffffff) % s2.length] = s2[(0 & 0x7fffffff) % s2.length];
      try {
        mix(i10);
      } catch (XF x27) {
      } finally {
        mixd(0.0f);
      }
    }
    return "";
  }

  public static void main(String[] args) {
  }

  static class XE extends RuntimeException {
    XE(int c) {
    }
}

  static class XF extends XE {
    XF(int c) {
      super(c + 1);
    }
}
}
