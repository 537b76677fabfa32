// Found by tools/randjava (seed 300002, every option set): an interface
// call on a conditional whose arms are casts to the interface (ecj emits no
// checkcast: the value at the join is of the arms' common superclass,
// which does not implement the interface) stops natc with Fault #20
// "I1.im1 (FBI)D not found".  java: "2.0".
public class CondIfaceCall {
  static int k;

  public static void main(String[] args) throws Exception {
    System.out.println(((k >= 0) ? ((I1) new C3()) : ((I1) new C1())).im1(1.5f, (byte) 2, 3));
  }
}

interface I0 {}

interface I1 {
  double im1(float a, byte b, int c) throws Exception;
}

abstract class C0 implements I0 {}

class C1 extends C0 implements I1 {
  public double im1(float a, byte b, int c) {
    return 1.0;
  }
}

class C3 extends C0 implements I0, I1 {
  public double im1(float a, byte b, int c) {
    return 2.0;
  }
}
