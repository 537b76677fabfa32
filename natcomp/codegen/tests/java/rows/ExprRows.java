// One method per row of the expression-translation tables; main prints
// "<row> <value>" for each.  The code-generator tests translate the same
// expressions from trees and evaluate the triads: the rows named "check.*"
// print the exception that a run-time check of the triads stands for; the
// rows named "later.*" are left to the code after the triads (hardware
// shifts, floating comparisons and conversions, class initialisation).  The
// natively compiled class is compared with this output as a whole.
public class ExprRows {
    static int s;
    static int t;
    static StringBuffer order = new StringBuffer();

    static class Init {
        static int value;
        static { order.append("I"); value = 42; }
    }
    static class Sub extends Init {
        static int other;
        static { order.append("S"); other = 7; }
    }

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

    static int shlVar(int x, int n) { return x << n; }
    static long shlVarLong(long y, int n) { return y << n; }
    static int sarVar(int x, int n) { return x >> n; }
    static int bumpT() { t = 100; return 1; }
    static int staticBeforeCall() { t = 3; return t + bumpT(); }
    static int storeOrder() { int[] a = new int[4]; int i = 0; a[i] = i = 2; return a[0] * 10 + a[2] * 100 + i; }
    static String divZero(int a, int b) {
        try { return String.valueOf(a / b); } catch (ArithmeticException e) { return "ArithmeticException"; }
    }
    static String remZero(long a, long b) {
        try { return String.valueOf(a % b); } catch (ArithmeticException e) { return "ArithmeticException"; }
    }
    static String index(int i) {
        int[] a = new int[3];
        try { return String.valueOf(a[i]); } catch (ArrayIndexOutOfBoundsException e) { return "ArrayIndexOutOfBoundsException"; }
    }
    static String nullField(ExprRows r) {
        try { return String.valueOf(r.field); } catch (NullPointerException e) { return "NullPointerException"; }
    }
    int field = 5;
    static String nanCompares(double d, double nan) {
        return "" + (d < nan) + (d > nan) + (d <= nan) + (d >= nan) + (d == nan) + (d != nan)
                + (nan < d) + (nan > d) + (nan <= d) + (nan >= d);
    }
    static String nanComparesFloat(float d, float nan) {
        return "" + (d < nan) + (d > nan) + (d <= nan) + (d >= nan) + (d == nan) + (d != nan)
                + (nan < d) + (nan > d) + (nan <= d) + (nan >= d);
    }
    static String negZero(double x) { return String.valueOf(-x); }
    static String negZeroFloat(float x) { return String.valueOf(-x); }
    static long d2i(double d) { return (int) d; }
    static long d2l(double d) { return (long) d; }
    static long f2i(float f) { return (int) f; }
    static String initOrder() { int v = Sub.other + Init.value; return order.toString() + v; }

    // Calls and Java objects: left to the natively compiled class.
    interface Shape { int sides(); }
    static class Tri implements Shape {
        public int sides() { return 3; }
        int id() { return 1; }
        public String toString() { return "tri"; }
    }
    static class Square extends Tri {
        public int sides() { return 4; }
        int id() { return 2; }
    }
    static int dispatch(Tri t) { Shape s = t; return t.id() * 10 + s.sides(); }
    static String nanBits(float z, double dz) {
        return Integer.toHexString(Float.floatToIntBits(z / z)) + " " + Long.toHexString(Double.doubleToLongBits(dz / dz))
                + " " + new Float(z / z).hashCode() + " " + new Float(z / z).equals(new Float(Float.NaN));
    }
    static String newArray(int n) {
        try { int[] a = new int[n]; return String.valueOf(a.length); } catch (NegativeArraySizeException e) { return "NegativeArraySizeException"; }
    }
    static String castTri(Object o) {
        try { return String.valueOf(((Tri) o).id()); } catch (ClassCastException e) { return "ClassCastException"; }
    }
    static String castInts(Object o) {
        try { return String.valueOf(((int[][]) o).length); } catch (ClassCastException e) { return "ClassCastException"; }
    }
    static String castShape(Object o) {
        try { return String.valueOf(((Shape) o).sides()); } catch (ClassCastException e) { return "ClassCastException"; }
    }
    static String castNull(Object o) { Tri t = (Tri) o; int[] a = (int[]) o; Shape s = (Shape) o; return "" + (t == null) + (a == null) + (s == null); }
    static String tests(Object o) {
        return "" + (o instanceof Tri) + (o instanceof Square) + (o instanceof Shape) + (o instanceof int[]) + (o instanceof String[]);
    }
    static String concat(String s, int i, char c, float f, Object o, long l, double d, boolean b, short h) {
        return s + i + c + f + o + l + d + b + h + null;
    }
    static String max(int a, int b) { return Math.max(a, b) + " " + Math.abs(-a) + " " + Math.sqrt(16.0) + " " + StrictMath.sqrt(2.0); }

    static void row(String name, long value) { System.out.println(name + " " + value); }
    static void row(String name, String value) { System.out.println(name + " " + value); }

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

        row("later.shlVar33", shlVar(5, 33));
        row("later.shlVarMinus1", shlVar(5, -1));
        row("later.shlVarLong65", shlVarLong(7L, 65));
        row("later.sarVar33", sarVar(-20, 33));
        row("later.staticBeforeCall", staticBeforeCall());
        row("storeOrder", storeOrder());
        row("check.divZero", divZero(1, 0));
        row("check.remZeroLong", remZero(1L, 0L));
        row("later.minDivVarMinus1", divZero(Integer.MIN_VALUE, -1));
        row("later.minRemVarMinus1", remZero(Long.MIN_VALUE, -1L));
        row("check.indexNegative", index(-1));
        row("check.indexTooLarge", index(3));
        row("check.indexLast", index(2));
        row("check.nullField", nullField(null));
        row("later.nanCompares", nanCompares(1.0, Double.NaN));
        row("later.nanComparesFloat", nanComparesFloat(1.0f, Float.NaN));
        row("later.negZero", negZero(0.0));
        row("later.negZeroFloat", negZeroFloat(0.0f));
        row("later.d2iNaN", d2i(Double.NaN));
        row("later.d2iLarge", d2i(1e20));
        row("later.d2iSmall", d2i(-1e20));
        row("later.d2lLarge", d2l(1e30));
        row("later.f2iNaN", f2i(Float.NaN));
        row("later.initOrder", initOrder());
        row("later.dispatchTri", dispatch(new Tri()));
        row("later.dispatchSquare", dispatch(new Square()));
        row("later.nanBits", nanBits(0f, 0.0));
        row("later.newArray", newArray(3));
        row("later.newArrayNegative", newArray(-1));
        row("later.castPasses", castTri(new Square()));
        row("later.castFails", castTri("x"));
        row("later.castNull", castNull(null));
        row("later.castInts", castInts(new int[2][3]));
        row("later.castIntsFails", castInts(new int[2]));
        row("later.castShape", castShape(new Square()));
        row("later.testsNull", tests(null));
        row("later.testsSquare", tests(new Square()));
        row("later.testsInts", tests(new int[1]));
        row("later.testsStrings", tests(new String[1]));
        row("later.concat", concat("s", 7, 'c', 1.5f, new Tri(), 1L << 40, 0.25, true, (short) -3));
        row("later.math", max(3, 9));
    }
}
