// Found by tools/randjava: a float or double field plus the value of an
// assignment of a constant to a narrower integer field; without the
// optimiser the constant's conversion stays, and its operand was loaded
// onto the x87 stack as if it were a real constant.
// natcomp, NOOPTIMIZE+: internal failure, abstract operation at line 25 of
// pcK_value.cpp.
public class FloatPlusAssignedConst {
  public static void main(String[] args) {
    C1 c = new C1();
    c.f3 = 1.5f;
    c.d = -2.25;
    c.im1();
    c.im1();
    System.out.println((int) (c.f3 * 16) + " " + (long) (c.d * 16) + " " + c.f2 + " " + c.b + " " + (int) c.ch + " " + c.i);
  }
}

class C0 {
  short f2;
  float f3;
}

class C1 extends C0 {
  byte b;
  char ch;
  int i;
  double d;

  C1 im1() {
    f3 += (f2 = ((short) 0));
    f3 += (f2 = ((short) -3));
    f3 += (b = ((byte) 1));
    d += (b = ((byte) -7));
    d -= (ch = 'A');
    f3 *= (i = 3);
    d /= (f2 = ((short) 2));
    return null;
  }
}
