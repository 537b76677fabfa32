// Found by tools/randjava: seed 5002, features all, option set default.
// Reduced from 1113 lines in 669 tests (1205s); the difference: output.
// java (status 0):    seg4 0 62
// natcomp (status 0): seg4 0 63
public class R5002Default {
  static long ck;

  static C2 s0 = new C2();

  static C1 s2 = new C2();

  static void seg3() throws Exception {
  }

  static void seg4() throws Exception {
    L20: for (int i42 = 0, i43 = 3; i42 < i43; i42++, i43--) {
      C2.t2[(i42 & 0x7fffffff) % C2.t2.length][(i43 & 0x7fffffff) % C2.t2[(i42 & 0x7fffffff) % C2.t2.length].length] = new StringBuffer().append((s2.im0() & false));
    }
  }

  static long state() {
    long h = 0;
    h = h * 31 + (s0 == null ? 0 : s0.hash());
    return h;
  }

  public static void main(String[] args) {
    try {
      seg4();
    } catch (Throwable t) {
    }
    System.out.println("seg4 " + ck + " " + state());
  }
}

class C0 {
  public boolean im0() {
    return false;
  }

  long hash() {
    long h = 2;
    return h;
  }
}

class C1 extends C0 {
  C1 vm2() {
    ++R5002Default.s0.f7;
    return null;
  }
}

class C2 extends C1 {
  static StringBuffer[][] t2 = null;

  int f7;

  public boolean im0() {
    new C1().vm2();
    int i12 = 0;
    return false;
  }

  long hash() {
    long h = super.hash();
    h = h * 31 + f7;
    return h;
  }
}
