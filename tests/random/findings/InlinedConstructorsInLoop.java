// Found by tools/randjava: seed 994280 (--small), features all, option set PROCINLINE+.
// Reduced from 330 lines in 158 tests (59s); the difference: natc-crash #951.
// natcomp: Fault #951 at :0
// Constructors inlined into a loop, each storing a byte parameter, with
// their arguments' addresses used in place: no byte register was left for
// the store and natc gave up with fault 951.
public class InlinedConstructorsInLoop {
  public static void main(String[] args) {
  }

  static interface I0 {}

  static class C0 implements I0 {
    byte f0;

    C0(byte p4, C0 p5) {
      this.f0 = p4;
    }

    public I0 im1() {
      for (int i0 = 4; --i0 >= 0;) {
        C0 v1 = new C0(((byte) 0), new C0(((byte) 0), new C0(f0, new C0(((byte) 0), null))));
      }
      return new C0(((byte) 0), null);
    }
}
}
