// Found by tools/randjava (seed 9406 at full size), option set default.
// In a method with long values (EAX and EDX kept for them), the address
// of C1.t2.f1 is used in place by the load and the store of its |=, so the
// register of its base (the static reference) stays taken across the
// nodes between them; the assignment inside the conditional stores a
// byte value kept in memory, and of the byte registers only that base's
// and the store's own address register were left.  Their holders had
// nothing to give up, the address used in place was never considered,
// and natc gave up with fault 951 under every optimised set.
public class InPlaceAddressBesideByteStore {
  static void mix(long v) {
  }

  static void mixs(String s) {
  }

  static C3 s2 = null;

  static byte s3 = ((byte) 0);

  public static void main(String[] args) {
  }
}

class C0 {
  int f0;

  boolean f1;
}

class C1 {
  static short t1 = ((short) 0);

  static C2 t2 = null;
}

class C2 extends C0 {
  long f4 = 0L;
}

class C3 extends C2 {
  static byte[] t3 = null;

  public double im0() {
    t3[0] -= InPlaceAddressBesideByteStore.s2.f4;
    if ((C1.t2.f1 |= (f1 ? (InPlaceAddressBesideByteStore.s2.f1 = this.f1) : false))) {
    }
    try {
      for (int i7 = 0; i7 != 5; i7++) {
      }
    } catch (IndexOutOfBoundsException x16) {
    } catch (XE x17) {
      InPlaceAddressBesideByteStore.mix(x17.code);
    } catch (ClassCastException x18) {
      t3[0] *= (InPlaceAddressBesideByteStore.s3 |= C1.t2.f0);
      InPlaceAddressBesideByteStore.mixs(Integer.toHexString(((f1 ? ((byte) 0) : InPlaceAddressBesideByteStore.s3) * 0)));
    } finally {
      int v17 = C1.t1;
    }
    return (f1 ? 0.0d : 0.5d);
  }
}

class XE extends RuntimeException {
  int code;
}
