// Bytecode shapes of the 1.4 era: finally blocks as jsr/ret, class
// literals through the class$ helper, StringBuffer concatenation, switches
// at every alignment, wide locals and increments, inner classes.
package corpus;

import java.io.IOException;
import java.util.Vector;

public class Shapes implements Runnable, Cloneable {
    public static final int ANSWER = 42;
    public static final long BIG = 0x123456789ABCDEFL;
    public static final float F_HALF = 0.5f;
    public static final float F_NAN = Float.NaN;
    public static final float F_TINY = Float.MIN_VALUE;
    public static final double D_PI = Math.PI;
    public static final double D_NEG_ZERO = -0.0;
    public static final double D_INF = Double.NEGATIVE_INFINITY;
    public static final double D_TINY = Double.MIN_VALUE;
    public static final String GREETING = "Gr\u00fc\u00dfe, \u4e16\u754c \ud83d\ude00 nul:\u0000 tab:\t quote:\" %d";
    public static final String EMPTY = "";
    static final int NEG = -123456789;
    static final long LNEG = Long.MIN_VALUE;
    protected transient volatile int counter;
    private Object lock = new Object();
    private static Class cached;

    public void run() {
        synchronized (lock) {
            counter++;
        }
    }

    static Class typeOf() {
        if (cached == null) cached = Shapes.class;
        return String.class;
    }

    String concat(String a, int b, char c, long d, double e, Object o) {
        return a + b + c + d + e + o + "!";
    }

    int withFinally(int x) throws IOException {
        try {
            if (x < 0) throw new IOException("negative");
            return x * 2;
        } catch (IllegalStateException e) {
            return -1;
        } finally {
            counter--;
        }
    }

    int nestedFinally(int x) {
        try {
            try {
                x = x / (x - 3);
            } finally {
                x++;
            }
        } catch (ArithmeticException e) {
            x = 0;
        } finally {
            x += 2;
        }
        return x;
    }

    static int table0(int k) {
        switch (k) {
            case 1: return 10;
            case 2: return 20;
            case 3: return 30;
            case 4: return 40;
            default: return 0;
        }
    }

    static int table1(int k, int j) {
        int r = j;
        switch (k) {
            case -2: r++; break;
            case -1: r--; break;
            case 0: r = 7; break;
            case 1: r = 9; break;
            default: r = j * 3;
        }
        return r;
    }

    static int lookup(int k) {
        switch (k) {
            case -1000000: return 1;
            case 17: return 2;
            case 65536: return 3;
            case Integer.MAX_VALUE: return 4;
            default: return 5;
        }
    }

    static int lookupOdd(long w, int k) {
        byte b = (byte) w;
        switch (k) {
            case 100: return b;
            case 2000: return b + 1;
            case 30000: return b + 2;
        }
        return -b;
    }

    static long manyLocals(long seed) {
        long a0 = seed, a1 = a0 + 1, a2 = a1 + 1, a3 = a2 + 1, a4 = a3 + 1, a5 = a4 + 1, a6 = a5 + 1, a7 = a6 + 1;
        long b0 = a7, b1 = b0 + 1, b2 = b1 + 1, b3 = b2 + 1, b4 = b3 + 1, b5 = b4 + 1, b6 = b5 + 1, b7 = b6 + 1;
        long c0 = b7, c1 = c0 + 1, c2 = c1 + 1, c3 = c2 + 1, c4 = c3 + 1, c5 = c4 + 1, c6 = c5 + 1, c7 = c6 + 1;
        long d0 = c7, d1 = d0 + 1, d2 = d1 + 1, d3 = d2 + 1, d4 = d3 + 1, d5 = d4 + 1, d6 = d5 + 1, d7 = d6 + 1;
        long e0 = d7, e1 = e0 + 1, e2 = e1 + 1, e3 = e2 + 1, e4 = e3 + 1, e5 = e4 + 1, e6 = e5 + 1, e7 = e6 + 1;
        long f0 = e7, f1 = f0 + 1, f2 = f1 + 1, f3 = f2 + 1, f4 = f3 + 1, f5 = f4 + 1, f6 = f5 + 1, f7 = f6 + 1;
        long g0 = f7, g1 = g0 + 1, g2 = g1 + 1, g3 = g2 + 1, g4 = g3 + 1, g5 = g4 + 1, g6 = g5 + 1, g7 = g6 + 1;
        long h0 = g7, h1 = h0 + 1, h2 = h1 + 1, h3 = h2 + 1, h4 = h3 + 1, h5 = h4 + 1, h6 = h5 + 1, h7 = h6 + 1;
        long i0 = h7, i1 = i0 + 1, i2 = i1 + 1, i3 = i2 + 1, i4 = i3 + 1, i5 = i4 + 1, i6 = i5 + 1, i7 = i6 + 1;
        long j0 = i7, j1 = j0 + 1, j2 = j1 + 1, j3 = j2 + 1, j4 = j3 + 1, j5 = j4 + 1, j6 = j5 + 1, j7 = j6 + 1;
        long k0 = j7, k1 = k0 + 1, k2 = k1 + 1, k3 = k2 + 1, k4 = k3 + 1, k5 = k4 + 1, k6 = k5 + 1, k7 = k6 + 1;
        long l0 = k7, l1 = l0 + 1, l2 = l1 + 1, l3 = l2 + 1, l4 = l3 + 1, l5 = l4 + 1, l6 = l5 + 1, l7 = l6 + 1;
        long m0 = l7, m1 = m0 + 1, m2 = m1 + 1, m3 = m2 + 1, m4 = m3 + 1, m5 = m4 + 1, m6 = m5 + 1, m7 = m6 + 1;
        long n0 = m7, n1 = n0 + 1, n2 = n1 + 1, n3 = n2 + 1, n4 = n3 + 1, n5 = n4 + 1, n6 = n5 + 1, n7 = n6 + 1;
        long o0 = n7, o1 = o0 + 1, o2 = o1 + 1, o3 = o2 + 1, o4 = o3 + 1, o5 = o4 + 1, o6 = o5 + 1, o7 = o6 + 1;
        long p0 = o7, p1 = p0 + 1, p2 = p1 + 1, p3 = p2 + 1, p4 = p3 + 1, p5 = p4 + 1, p6 = p5 + 1, p7 = p6 + 1;
        int wideInt = (int) p7;
        wideInt += 1000;
        wideInt -= 7;
        float wideF = wideInt;
        double wideD = wideF * 2;
        Object wideO = "w";
        int sw = wideInt & 3;
        switch (sw) {
            case 0: wideInt++; break;
            case 1: wideInt += 40000; break;
            case 2: wideInt--; break;
        }
        return p7 + wideInt + (long) wideD + wideO.hashCode();
    }

    static int[][][] arrays(int n) {
        int[][][] cube = new int[n][n][2];
        long[] l = new long[n];
        String[] s = new String[n];
        boolean[] z = new boolean[1];
        char[] c = {'a', 'b'};
        l[0] = cube.length + s.length + (z[0] ? 1 : 0) + c[1];
        return cube;
    }

    native int nativeMethod(int x);

    public Object clone() throws CloneNotSupportedException {
        return super.clone();
    }

    static Vector names() {
        Vector v = new Vector();
        v.addElement("a");
        v.addElement(new Integer(ANSWER));
        return v;
    }

    double arithmetic(int i, long l, float f, double d) {
        i = -i; l = -l; f = -f; d = -d;
        i <<= 3; l >>>= 5; i >>= 1; l <<= 2;
        i ^= 0x55; l |= 8; l &= ~3L;
        short s = (short) i; char ch = (char) l; byte b = (byte) f;
        return i % 7 + l % 9 + f % 2.5f + d % 3.5 + s + ch + b + (float) d + (int) d + (long) f;
    }

    static boolean compares(double a, double b, float c, float d, long e, long f, Object o) {
        return a < b || c > d || e == f || o == null || o instanceof String || a != a;
    }

    public class Inner {
        int value() { return counter; }
    }

    static class Nested implements Comparable {
        public int compareTo(Object o) { return 0; }
    }

    interface Callback {
        void call(int code) throws Exception;
    }

    Callback make(final int base) {
        class Local implements Callback {
            public void call(int code) { counter = base + code; }
        }
        Callback anon = new Callback() {
            public void call(int code) throws Exception {
                if (code == base) throw new Exception("same");
            }
        };
        return code() > 0 ? (Callback) new Local() : anon;
    }

    private int code() { return counter; }

    /** @deprecated kept for the attribute */
    public void old() { }

    static {
        cached = null;
        System.out.println("loaded " + ANSWER);
    }
}
