// Found by the random programs (seed 300011, GENFRAME+): the object of
// synchronized (C0.t0), an interface-typed field, is the low word of an
// 8-byte value; with a long in the procedure and EBP the frame register it
// was held in EDX, and the lock's compare-exchange, wanting its address in
// another register, read it from a stack slot the variable never had (a
// crash).  A value is copied from the register that holds it.
public class MonitorOfInterfaceField {
  static final Object lock = new Object();
  static C0 s5 = null;
  static long s6 = 0L;
  static int s7 = 0;
  static int hits;

  static void mixz(boolean b) {
    if (b) hits += 10;
  }

  static void seg2() throws Exception {
    synchronized (lock) {
      synchronized (C0.t0) {
        hits++;
      }
    }
    int i34 = 0;
    i34++;
    mixz(((s7 < 0) && s5.im2(s6, I1.k0.im1())));
  }

  public static void main(String[] args) {
    for (int i = 0; i < 2; i++) {
      try {
        seg2();
      } catch (Throwable t) {
        hits += 100;
      }
      C0.t0 = new C0();
    }
    System.out.println(hits);
  }
}

interface I0 {}

interface I1 {
  C0 k0 = null;
}

class C0 implements I0 {
  static I0 t0 = null;

  public boolean im2(long p3, short p4) {
    return false;
  }

  public short im1() {
    return ((short) 0);
  }
}
