// One method per row of the expression-translation tables; main prints
// "<row> <value>" for each.  The code-generator tests translate the same
// expressions from trees and evaluate the triads; later the natively
// compiled class is compared with this output as a whole.
public class ExprRows {
    static int s;

    static int shl33(int x) { return x << 33; }
    static int shlMinus1(int x) { return x << -1; }
    static int sar33(int x) { return x >> 33; }
    static int ushr31(int x) { return x >>> 31; }
    static long shl65(long y) { return y << 65; }
    static long ushr65(long y) { return y >>> 65; }
    static long sar63(long y) { return y >> 63; }
    static int div(int a, int b) { return a / b; }
    static int rem(int a, int b) { return a % b; }
    static int minDivMinus1() { int m = Integer.MIN_VALUE; return m / -1; }
    static int minRemMinus1() { int m = Integer.MIN_VALUE; return m % -1; }
    static int neg(int x) { return -x; }
    static int sub(int a, int b) { return a - b; }
    static int compl(int x) { return ~x; }
    static short complShort(short x) { return (short) ~x; }
    static byte i2b(int x) { return (byte) x; }
    static char i2c(int x) { return (char) x; }
    static short i2s(int x) { return (short) x; }
    static int l2i(long y) { return (int) y; }
    static long i2l(int x) { return x; }
    static int c2i(char c) { return c + 0; }
    static int less(int a, int b) { return a < b ? 1 : 0; }
    static int lessEq(int a, int b) { return a <= b ? 1 : 0; }
    static int greater(int a, int b) { return a > b ? 1 : 0; }
    static int greaterEq(int a, int b) { return a >= b ? 1 : 0; }
    static int equal(int a, int b) { return a == b ? 1 : 0; }
    static int notEqual(int a, int b) { return a != b ? 1 : 0; }
    static int andChain(int a, int b) { return (a > 0 && b > 0) ? 1 : 0; }
    static int orChain(int a, int b) { return (a > 0 || b > 0) ? 1 : 0; }
    static int notAnd(int a, int b) { return !(a > 0 && b > 0) ? 1 : 0; }
    static int select(int a, int b) { return a < b ? a + 10 : b * 2; }
    static int readBeforeAssign(int i) { return i + (i = 5); }
    static int staticBeforeAssign() { s = 3; return s + (s = 5); }
    static int postInc(int i) { int j = i++; return j * 100 + i; }
    static int preDec(int i) { int j = --i; return j * 100 + i; }
    static int compound(int i) { i *= 3; i -= 4; i <<= 2; return i; }

    static void row(String name, long value) { System.out.println(name + " " + value); }

    public static void main(String[] args) {
        row("shl33", shl33(5));
        row("shlMinus1", shlMinus1(5));
        row("sar33", sar33(-20));
        row("ushr31", ushr31(-1));
        row("shl65", shl65(7L));
        row("ushr65", ushr65(-8L));
        row("sar63", sar63(-8L));
        row("div", div(7, -2));
        row("divNeg", div(-7, 2));
        row("rem", rem(7, -2));
        row("remNeg", rem(-7, 2));
        row("minDivMinus1", minDivMinus1());
        row("minRemMinus1", minRemMinus1());
        row("neg", neg(17));
        row("negMin", neg(Integer.MIN_VALUE));
        row("sub", sub(3, 10));
        row("compl", compl(12));
        row("complShort", complShort((short) 5));
        row("i2b", i2b(300));
        row("i2bNeg", i2b(200));
        row("i2c", i2c(-1));
        row("i2s", i2s(70000));
        row("l2i", l2i(5000000000L));
        row("i2l", i2l(-3));
        row("c2i", c2i((char) 65535));
        row("less", less(3, 4));
        row("lessSame", less(4, 4));
        row("lessEq", lessEq(4, 4));
        row("greater", greater(5, 4));
        row("greaterSame", greater(4, 4));
        row("greaterEq", greaterEq(3, 4));
        row("equal", equal(4, 4));
        row("notEqual", notEqual(4, 4));
        row("andChain", andChain(1, 0));
        row("andChainTrue", andChain(1, 2));
        row("orChain", orChain(0, 2));
        row("orChainFalse", orChain(0, 0));
        row("notAnd", notAnd(1, 2));
        row("select", select(1, 2));
        row("selectElse", select(5, 2));
        row("readBeforeAssign", readBeforeAssign(2));
        row("staticBeforeAssign", staticBeforeAssign());
        row("postInc", postInc(7));
        row("preDec", preDec(7));
        row("compound", compound(5));
    }
}
