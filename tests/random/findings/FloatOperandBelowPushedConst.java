// Found by tools/randjava (seed 6003 at full size), option set lowforest+moveinsert+nosplitvars+.
// A double sum kept on the x87 stack from its own tree to the product that
// uses it, in the tree of a remainder whose constant dividend is loaded
// onto the stack first: the product found the sum below the constant
// instead of on top.
// natcomp: internal failure, ASSERT(FALSE,54321) at line 465 of r386_frame.cpp.
public class FloatOperandBelowPushedConst {
  public static void main(String[] args) {
    C2 c = new C2();
    c.f4 = 2.5d;
    C1.t2 = 3.0d;
    System.out.println(c.im0());
    c.f4 = -0.0d;
    System.out.println(c.im0());
  }
}

class C1 {
  static double t2 = 0.0d;

  double f4;
}

class C2 extends C1 {
  public double im0() {
    return (0L % (C1.t2 * (0.0d + f4)));
  }
}
