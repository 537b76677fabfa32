// Small methods whose triads the simplifier rewrites: identities, compares
// of widened operands, if-chains, null checks, shifts, quotients and
// remainders by powers of two with negative dividends, floating edge
// values.  main prints, for every method and every argument of its table,
// "name args = result" (doubles and floats as their raw bits); the
// simplifier's test runs the same methods, translated from this class
// file, before and after the simplifier and compares.
public class SimplifyCorpus {
    static final int[] INTS = {Integer.MIN_VALUE, Integer.MAX_VALUE, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, -8, -9, 100, -100,
                               16777217, 0x40000000, Integer.MIN_VALUE + 1, 65539};
    static final long[] LONGS = {Long.MIN_VALUE, Long.MAX_VALUE, -1L, 0L, 1L, 8L, -9L, 9007199254740993L, 0x7fffffffL + 5};
    static final double[] DOUBLES = {0.0, -0.0, 1.0, -1.0, 2.5, -2.5, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY,
                                     Double.NaN, 9007199254740992.0, 1e300, Double.MIN_VALUE};
    static final short[] SHORTS = {Short.MIN_VALUE, Short.MAX_VALUE, -1, 0, 1, 0x103, -0x103};

    static int addZero(int x) { return x + 0; }
    static int mulOne(int x) { return x * 1; }
    static int mulZero(int x) { return x * 0; }
    static int subSelf(int x) { return x - x; }
    static int negNeg(int x) { return -(-x); }
    static int sumOfProducts(int x) { return x * 4 + x * 6; }
    static int tenTimes(int x) { return x * 10; }
    static int sevenTimes(int x) { return x * 7; }
    static int div8(int x) { return x / 8; }
    static int div2(int x) { return x / 2; }
    static int rem8(int x) { return x % 8; }
    static int rem2(int x) { return x % 2; }
    static int divMinus1(int x) { return x / -1; }
    static int remOne(int x) { return x % 1; }
    static long ldiv8(long x) { return x / 8; }
    static long lrem8(long x) { return x % 8; }
    static int shl33(int x) { return x << 33; }
    static int sar3(int x) { return x >> 3; }
    static int ushr3(int x) { return x >>> 3; }
    static long lshl65(long x) { return x << 65; }
    static int constFold(int x) { return 3 + x + 4; }
    static int plusMinus(int x) { return (x + 5) - 5; }
    static int xorTwice(int x) { return (x ^ 0x55) ^ 0x55; }
    static int andAll(int x) { return x & -1; }
    static int orZero(int x) { return x | 0; }
    static int byteOfInt(int x) { return (byte) x; }
    static int shortChar(int x) { return (char) (short) x; }
    static int widenCompare(int x) { return (long) x == 5L ? 1 : 0; }
    static int floatWiden(int x) { return (float) x == 16777216f ? 1 : 0; }
    static int doubleWidenFraction(int x) { return (double) x == 2.5 ? 1 : 0; }
    static int doubleWidenWhole(int x) { return (double) x == 3.0 ? 1 : 0; }
    static int sumEquals(int x) { return x + 5 == 12 ? 1 : 0; }
    static int equal(int x, int y) { return x == y ? 1 : 0; }
    static int lessEq(int x, int y) { return x <= y ? 1 : 0; }
    static int oneLessEq(int x) { return 1 <= x ? 7 : 9; }
    static int odd(int x) { return (x & 1) == 1 ? 5 : 6; }
    static int even(int x) { return (x & 1) == 0 ? 5 : 6; }
    static int abs(int x) { return x < 0 ? -x : x; }
    static int chainUp(int x) {
        if (x == 3) return 10;
        else if (x == 4) return 11;
        else if (x == 5) return 12;
        else if (x == 6) return 13;
        else if (x == 7) return 14;
        return 0;
    }
    static int chainDown(int x) {
        if (x == -6) return 20;
        if (x == -7) return 21;
        if (x == -8) return 22;
        if (x == -9) return 23;
        return 1;
    }
    static int chainAtMax(int x) {
        if (x == Integer.MAX_VALUE - 3) return 1;
        if (x == Integer.MAX_VALUE - 2) return 2;
        if (x == Integer.MAX_VALUE - 1) return 3;
        if (x == Integer.MAX_VALUE) return 4;
        return 5;
    }
    static int afterEquality(int x) {
        if (x == 1) return (x + 3) * x;
        return -x;
    }
    static int loopSum(int x) {
        int s = 0;
        for (int i = 0; i < x && i < 20; i++) s += i * 3;
        return s;
    }
    static int isNull(Object o) { return o == null ? 1 : 0; }
    static int notNull(Object o) { return o != null ? 1 : 0; }
    static double dAddZero(double x) { return x + 0.0; }
    static double dSubZero(double x) { return x - 0.0; }
    static double dSubSelf(double x) { return x - x; }
    static double dMulZero(double x) { return x * 0.0; }
    static double dMulOne(double x) { return x * 1.0; }
    static double dZeroDiv(double x) { return 0.0 / x; }
    static double dAssoc(double x) { return (x + 1.0) + 2.0; }
    static double dConst(double x) { return 1.5 * 2.0 + x; }
    static int dEqualsSum(double x) { return x + 1.0 == 9007199254740992.0 ? 1 : 0; }
    static int dLess(double x) { return x < 2.5 ? 1 : 0; }
    static int dGreater(double x) { return x > 2.5 ? 1 : 0; }
    static int dToInt(double x) { return (int) x; }
    static float fAddZero(float x) { return x + 0.0f; }
    static int xorShort(short s) { return (int) ((long) (s ^ 0x10000) >> 8); }
    static int xorByte(short s) { return (byte) (s ^ 0x103); }

    static void p(String s, int r) { System.out.println(s + " = " + r); }
    static void p(String s, long r) { System.out.println(s + " = " + r); }
    static void p(String s, double r) { System.out.println(s + " = " + Double.doubleToRawLongBits(r)); }
    static void pf(String s, float r) { System.out.println(s + " = " + Float.floatToRawIntBits(r)); }

    public static void main(String[] args) {
        for (int i = 0; i < INTS.length; i++) {
            int x = INTS[i];
            String a = " " + x;
            p("addZero" + a, addZero(x)); p("mulOne" + a, mulOne(x)); p("mulZero" + a, mulZero(x));
            p("subSelf" + a, subSelf(x)); p("negNeg" + a, negNeg(x)); p("sumOfProducts" + a, sumOfProducts(x));
            p("tenTimes" + a, tenTimes(x)); p("sevenTimes" + a, sevenTimes(x));
            p("div8" + a, div8(x)); p("div2" + a, div2(x)); p("rem8" + a, rem8(x)); p("rem2" + a, rem2(x));
            p("divMinus1" + a, divMinus1(x)); p("remOne" + a, remOne(x));
            p("shl33" + a, shl33(x)); p("sar3" + a, sar3(x)); p("ushr3" + a, ushr3(x));
            p("constFold" + a, constFold(x)); p("plusMinus" + a, plusMinus(x)); p("xorTwice" + a, xorTwice(x));
            p("andAll" + a, andAll(x)); p("orZero" + a, orZero(x)); p("byteOfInt" + a, byteOfInt(x));
            p("shortChar" + a, shortChar(x)); p("widenCompare" + a, widenCompare(x)); p("floatWiden" + a, floatWiden(x));
            p("doubleWidenFraction" + a, doubleWidenFraction(x)); p("doubleWidenWhole" + a, doubleWidenWhole(x));
            p("sumEquals" + a, sumEquals(x)); p("oneLessEq" + a, oneLessEq(x)); p("odd" + a, odd(x));
            p("even" + a, even(x)); p("abs" + a, abs(x)); p("chainUp" + a, chainUp(x)); p("chainDown" + a, chainDown(x));
            p("chainAtMax" + a, chainAtMax(x)); p("afterEquality" + a, afterEquality(x)); p("loopSum" + a, loopSum(x));
            for (int j = 0; j < INTS.length; j += 3) {
                int y = INTS[j];
                p("equal" + a + " " + y, equal(x, y)); p("lessEq" + a + " " + y, lessEq(x, y));
            }
        }
        for (int i = 0; i < LONGS.length; i++) {
            long x = LONGS[i];
            String a = " " + x;
            p("ldiv8" + a, ldiv8(x)); p("lrem8" + a, lrem8(x)); p("lshl65" + a, lshl65(x));
        }
        for (int i = 0; i < DOUBLES.length; i++) {
            double x = DOUBLES[i];
            String a = " " + Double.doubleToRawLongBits(x);
            p("dAddZero" + a, dAddZero(x)); p("dSubZero" + a, dSubZero(x)); p("dSubSelf" + a, dSubSelf(x));
            p("dMulZero" + a, dMulZero(x)); p("dMulOne" + a, dMulOne(x)); p("dZeroDiv" + a, dZeroDiv(x));
            p("dAssoc" + a, dAssoc(x)); p("dConst" + a, dConst(x)); p("dEqualsSum" + a, dEqualsSum(x));
            p("dLess" + a, dLess(x)); p("dGreater" + a, dGreater(x)); p("dToInt" + a, dToInt(x));
            float f = (float) x;
            pf("fAddZero " + Float.floatToRawIntBits(f), fAddZero(f));
        }
        for (int i = 0; i < SHORTS.length; i++) {
            short s = SHORTS[i];
            p("xorShort " + s, xorShort(s)); p("xorByte " + s, xorByte(s));
        }
        p("isNull 0", isNull(null)); p("isNull 1", isNull(new Object()));
        p("notNull 0", notNull(null)); p("notNull 1", notNull(new Object()));
    }
}
