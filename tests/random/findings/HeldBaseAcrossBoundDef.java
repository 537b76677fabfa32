// Found by tools/randjava: seed 500012, features all, option set PCCONST_OFF+.
// An array's length pushed as an argument straight from memory: the array
// reference, loaded into a register where the length's load stands, stays
// there until the push, past the load of another argument whose variable
// (it crosses the later call) is bound to a callee-saved register.  The
// reference took that register, free when it was loaded.
// natcomp (before the fix): internal failure, ASSERT(FALSE,59999) at line
// 462 of reg386.cpp (an operand's register held another variable).
public class HeldBaseAcrossBoundDef {
  static Object[] s0 = new Object[3];
  static long s3 = 5L;
  static int s5 = 0;
  static long sum;

  static long m1(int p27, Object p29, boolean p30, float p32) {
    sum = sum * 31 + p27 + (p29 == null ? 0 : 1) + (p30 ? 2 : 0) + (long) p32;
    return 0L;
  }

  public static void main(String[] args) {
    C1 c = new C1();
    C3 d = new C3();
    int[] keys = { 1757707695, 8, -1, 0, 8 };
    for (int i = 0; i < keys.length; i++) {
      s5 = keys[i];
      s0 = new Object[i + 1];
      c.vm1(d, (byte) (i - 2));
    }
    System.out.println(sum + " " + d.calls);
  }
}

class C1 {
  int vm1(C3 p5, byte p6) {
    switch (HeldBaseAcrossBoundDef.s5) {
      case 1757707695:
        break;
      case 8:
      case (-1):
        HeldBaseAcrossBoundDef.m1(HeldBaseAcrossBoundDef.s0.length, p5, (p6 >= ((byte) 0)),
                                  (HeldBaseAcrossBoundDef.s3 * 0.0f));
    }
    p5.vm5();
    int i22 = 0;
    return 0;
  }
}

class C3 {
  int calls;

  void vm5() {
    calls++;
  }
}
