// Found by tools/randjava: seed 994018 (--small), features all, option set default.
// An array's length pushed as an argument straight from memory: the array
// reference, loaded into a register where the length's load stands, is
// held there until the push, past the load of another argument whose
// variable shares a register with a variable of an earlier node.  Every
// register left was kept for such variables, and the reference took one
// of them anyway: the other argument's load overwrote it.
// natcomp (before the fix): internal failure, ASSERT(FALSE,59999) at line
// 508 of reg386.cpp (an operand's register held another variable).
public class WidenedStoreArgBeforeTry {
  static long[] s3 = null;

  public static void main(String[] args) {
  }

  static class C0 {
    static C0 t0 = null;

    int vm0(int p0, C1 p1, short p2) {
      return 0;
    }
}

  static class C1 extends C0 {
    static C1 t2 = null;

    char f1 = ((char) 0);

    C1(C0 p13, long p15) {
    }

    void vm1() {
      int v7 = new C1(new C0(), (t2.f1 = f1)).vm0(((char) 0), null, ((short) 0));
      try {
        C0.t0.vm0(WidenedStoreArgBeforeTry.s3.length, t2, ((short) f1));
      } catch (XE x13) {
        System.arraycopy(WidenedStoreArgBeforeTry.s3, 0, WidenedStoreArgBeforeTry.s3, 0, 0);
      } catch (NegativeArraySizeException x15) {
      } catch (Exception x16) {
      }
    }
}

  static class XE extends RuntimeException {}
}
