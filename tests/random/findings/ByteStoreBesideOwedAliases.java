// Found by tools/randjava (seed 10360 at full size), option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// A boolean stored into a row of a two-dimensional array whose index is a
// remainder, in a method with a long parameter (EAX and EDX kept for it):
// ECX and EBX, the only byte registers left, held folded values of the
// statement and were owed to variables of the tree, and the allocator
// ended the compilation with fault #951 instead of sending one of those
// variables to memory (from where it gets another register).
public class ByteStoreBesideOwedAliases {
  static boolean s0 = false;

  static boolean[][] s2 = null;

  static C1 s3 = null;

  static boolean s5 = false;

  public static void main(String[] args) {
  }
}

class C1 {
  public C2 im2(long p12) {
    return null;
  }

  int vm0(long p3) {
    C2 v26 = new C2();
    if (ByteStoreBesideOwedAliases.s0) {
      try {
        System.arraycopy(ByteStoreBesideOwedAliases.s2, 0, ByteStoreBesideOwedAliases.s2, 0, 0);
      } catch (RuntimeException x20) {
      }
    }
    ByteStoreBesideOwedAliases.s2[(0 & 0x7fffffff) % ByteStoreBesideOwedAliases.s2.length][0] = ByteStoreBesideOwedAliases.s5;
    synchronized (v26) {
      ByteStoreBesideOwedAliases.s3.im2(p3);
    }
    return 0;
  }
}

class C2 {}
