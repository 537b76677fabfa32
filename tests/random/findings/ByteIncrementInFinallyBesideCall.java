// Found by tools/randjava: seed 17 (--small), features all, option set default.
// Reduced from 606 lines in 401 tests (540s); the difference: natc-internal reg386.cpp:508.
// natcomp: natc: 1 of 4 classes failed
// A byte static incremented in a finally and passed, beside a float and
// a boolean field, to a call whose result is stored through two fields:
// the register allocator stopped natc with its internal check 59999.
public class ByteIncrementInFinallyBesideCall {
  static void mix(long v) {
  }

  static byte s3 = ((byte) 0);

  static void seg2() throws Exception {
    try {
      mix(0);
    } finally {
      if (((++s3) <= ((char) 0))) throw new XE(0);
      C0.t0.f1 = (C1.t3 = new C1().vm2(C0.t0.f0, s3, C1.t2));
    }
    C0.t0.f0 = (((int) ((s3 == ((byte) 0)) ? 0L : 1L)) > ((byte) 0));
  }

  public static void main(String[] args) {
  }
}

class C0 {
  static C0 t0 = null;

  boolean f0;

  int f1;
}

class C1 {
  static float t2 = 0.0f;

  static int t3 = 0;

  char vm2(boolean p2, byte p4, float p6) {
    return ((char) 0);
  }
}

class XE extends RuntimeException {
  XE(int c) {
  }
}
