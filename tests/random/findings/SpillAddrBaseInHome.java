// Found by tools/randjava (seed 300008, GENSTACKALLOC+): with registers
// short, a variable already sent to memory and loaded only to form an
// address (this.f2[0] in the array store below) was chosen again to be
// sent to memory to free a register (internal check "reg386.cpp:633").
// Such a variable has no register of its own to give up.
public class SpillAddrBaseInHome {
  static long ck;
  static boolean s6 = false;

  static void mix(long v) {
    ck = ck * 31 + v;
  }

  public static void main(String[] args) {
    C0 c = new C0();
    c.f1 = 5;
    c.f2 = new int[][] {{1, 2, 3}, {4}};
    for (int i = 0; i < 2; i++) {
      s6 = i == 1;
      try {
        mix((long) c.vm1());
      } catch (NegativeArraySizeException e) {
        mix(-1);
      }
    }
    System.out.println(ck + " " + C1.t2 + " " + c.f2[0][0]);
  }
}

class C0 {
  int f1;
  int[][] f2;

  boolean vm0() {
    return false;
  }

  float vm1() {
    if ((C1.t2 = SpillAddrBaseInHome.s6)) {
      try {
        this.vm0();
      } catch (ClassCastException x31) {
      } catch (XE x32) {
      } catch (Throwable x33) {
      } finally {
        SpillAddrBaseInHome.mix(((long) f1));
      }
    } else {
      float[] v74 = new float[((f2[0][(0 & 0x7fffffff) % f2[0].length] = 0) % 9)];
      return v74.length;
    }
    return 0;
  }
}

class C1 {
  static boolean t2 = false;
}

class XE extends RuntimeException {}
