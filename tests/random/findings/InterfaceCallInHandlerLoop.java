// Found by tools/randjava (seed 910002, --small, option set NOOPTIMIZE+.):
// an interface call in a loop inside a catch clause, its arguments a call
// and a conditional; without the optimiser natc gave up with fault 951 (no
// register or x87 slot left): the boolean result of equals() may live only
// in ECX or EBX beside the long values, and both were kept from it as the
// registers of the constant stores of the boolean local (folded into their
// own statements and long given back), whose cluster it interferes with.
public class InterfaceCallInHandlerLoop {
  static void mix(long v) {
  }

  static long m1() throws Exception {
    return 0L;
  }

  static void seg1() throws Exception {
    C0.t0 = false;
    if (C0.t0) {
    } else {
    }
    try {
      m1();
    } catch (IndexOutOfBoundsException x14) {
    } catch (XC x15) {
      C0.t0 = false;
    } catch (Exception x16) {
      mix(3764);
      L2: for (int i6 = 2; i6 != 6; i6++) {
        String v15 = ((I1) new C1()).im2((0L | C0.m0(C0.t0)), ("".equals("") ? null : null));
      }
    }
  }

  public static void main(String[] args) throws Exception {
    seg1();
    System.out.println(C0.t0);
  }
}

interface I1 {
  String im2(long p12, C1 p13) throws Exception;
}

abstract class C0 {
  static boolean t0 = false;

  static int m0(boolean p20) {
    return 0;
  }
}

class C1 {}

class XC extends Exception {}
