// Found by tools/randjava: seed 5003 (--small), features all, option set default.
// Inside a try, a boolean compound-or of a call's result beside a long
// live across the call: the byte result, which arrives in AL, was kept
// from EAX and EDX for the long and offered only ECX (the callee's
// address) and EBX (the other operand, live across the call), both held.
// natcomp: Fault #951 (no register left).
public class ByteCallResultBesideLongInTry {
  static long ck;

  static void seg2(final C0 v20, boolean b, long l) throws Exception {
    C0 v33 = new C0() {
      public int im0(boolean p1, long p4) {
        try {
          if ((p1 |= v20.im1(new int[0], new long[] {0L, p4, p4, I0.k0}))) {
            new C0().vm0(new StringBuffer().append(p4));
          }
        } catch (IndexOutOfBoundsException x13) {
          ck += 3;
        } catch (Throwable x14) {
          ck += 5;
        }
        return p1 ? 1 : 0;
      }
    };
    ck = ck * 31 + v33.im0(b, l);
  }

  public static void main(String[] args) throws Exception {
    seg2(new C0(), false, 1234567890123L);
    seg2(new C0(), true, -7L);
    seg2(null, false, 9L);
    System.out.println(ck);
  }

  static interface I0 {
    byte k0 = ((byte) 1);
  }

  static class C0 {
    public int im0(boolean p1, long p4) {
      return 2;
    }

    byte vm0(StringBuffer p0) {
      ck += p0.length();
      return ((byte) 0);
    }

    public boolean im1(int[] p6, long[] p8) {
      return p8[1] > 0;
    }
  }
}
