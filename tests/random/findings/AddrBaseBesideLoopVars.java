// Found by tools/randjava (seed 960051, --small), option set default.
// A field's address (this + offset) is computed before a loop with calls
// and used inside it, its base register held all the way.  The register
// was chosen beside the variables living beside the address's last user
// only, not beside the address itself: a variable of the loop whose
// cluster was given the same register earlier took it over.
// natcomp: internal failure, ASSERT(FALSE,59999) at line 487 of reg386.cpp.
public class AddrBaseBesideLoopVars {
  static void mix(long v) {
  }

  static void mixz(boolean b) {
  }

  public static void main(String[] args) {
  }
}

class C0 {
  static C0 t0 = null;

  int f0;

  int f1 = 0;

  static int m2() {
    return ((short) 0);
  }
}

class C1 extends C0 {
  static C1 t2 = null;

  public int im1(int p7, int p9) {
    return 0;
  }

  double vm0() {
    try {
      for (int i12 = 0; i12 < 15; i12 += 5) {
        AddrBaseBesideLoopVars.mixz(C0.t0.equals(C0.t0));
        AddrBaseBesideLoopVars.mix(f1);
      }
    } catch (IndexOutOfBoundsException x6) {
      t2.im1(C0.m2(), C0.t0.f0);
    }
    return 0.0d;
  }
}
