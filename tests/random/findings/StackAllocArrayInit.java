// Found by tools/randjava (seed 5): an array initializer holding a new
// object whose constructor takes a new two-dimensional array.
// natcomp, GENSTACKALLOC+: internal failure, ASSERT(FALSE,15) at line 203 of opE_sproc.cpp.
public class StackAllocArrayInit {
  public static void main(String[] args) {
    System.out.println(new C0(null).im1());
  }
}

interface I0 {}

interface I1 {}

class C0 implements I0, I1 {
  static int t0 = 0;

  C0(boolean[][] p8) {
  }

  public long im1() {
    I0[] v12 = new I0[] {null, new C0(new boolean[((t0 & 7) + 1)][]), null, null};
    return v12.length;
  }
}
