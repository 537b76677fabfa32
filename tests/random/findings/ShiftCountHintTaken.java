// Found by tools/randjava (seed 300011, PROCINLINE+, GENMULTIALLOC+ and the
// three sets together): in a handler, s4 >>>= (long) (1 >> (s4 = s7)) had
// the count's register ECX preferred for the inner shift's result before
// the outer shift's left operand was loaded -- into ECX; the inner shift
// then overwrote it (internal check "reg386.cpp:439").  A preferred
// register another value has taken meanwhile is given up.
public class ShiftCountHintTaken {
  static int s4 = -77;
  static int s7 = 3;
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static int code(Throwable t) {
    return t instanceof ArithmeticException ? 9 : 7;
  }

  static int zero() {
    return 0;
  }

  static void seg1() {
    try {
      mix(1 / zero());
    } catch (Throwable x) {
      mix(code(x));
      s4 >>>= ((long) (((byte) 1) >> (s4 = s7)));
      mix(s4);
      s4 = -1234567;
      s7 = 33;
      s4 >>>= ((long) (((byte) 5) << (s4 = s7)));
      mix(s4);
    } finally {
      mix(2);
    }
  }

  public static void main(String[] args) {
    seg1();
    System.out.println(s4 + " " + s7 + " " + ck);
  }
}
