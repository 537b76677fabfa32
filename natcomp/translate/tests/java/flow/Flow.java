// Control-flow shapes for the block cutter: loops, switches at several
// alignments, nested try/catch/finally with returns, synchronized blocks,
// labelled break and continue, conditional expressions and long chains of
// conditions.
package flow;

public class Flow {
    int count;
    Object lock = new Object();

    static int loops(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            if ((i & 1) == 0) continue;
            s += i;
        }
        int j = n;
        while (j > 0) {
            j -= 3;
            if (j == 7) break;
        }
        do {
            s--;
        } while (s > 100);
        return s + j;
    }

    static int labelled(int[][] a) {
        int found = 0;
        outer:
        for (int i = 0; i < a.length; i++) {
            for (int k = 0; k < a[i].length; k++) {
                if (a[i][k] < 0) continue outer;
                if (a[i][k] > 1000) break outer;
                found += a[i][k];
            }
        }
        return found;
    }

    static int dense(int k) {
        switch (k) {
            case 0: return 1;
            case 1: return 2;
            case 2: return 4;
            case 3: return 8;
            default: return -1;
        }
    }

    static int sparse(int k) {
        switch (k) {
            case -5: return 1;
            case 300: return 2;
            case 70000: return 3;
            default: return 0;
        }
    }

    static int fallThrough(int k, int v) {
        int r = v;
        switch (k) {
            case 1: r++;
            case 2: r *= 2;
            case 3: r -= 1; break;
            case 9: r = 0;
        }
        return r;
    }

    static int onlyDefault(int k) {
        switch (k) {
            default: return k + 1;
        }
    }

    static boolean chain(int a, int b, int c) {
        return (a > b && b > c) || (a == c && !(b < 0)) || c == 42;
    }

    static int choose(boolean f, int a, int b) {
        return f ? a : (a > b ? a - b : b - a);
    }

    int tryFinally(int x) {
        try {
            if (x > 10) return x;
            x = x * 2;
        } finally {
            count++;
        }
        return x;
    }

    int tryCatchFinally(String s) {
        try {
            return Integer.parseInt(s);
        } catch (NumberFormatException e) {
            return -1;
        } catch (RuntimeException e) {
            return -2;
        } finally {
            count--;
        }
    }

    int nested(int x) {
        try {
            try {
                x = 100 / x;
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

    int loopFinally(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            try {
                if (i == 3) continue;
                if (i == 5) break;
                s += i;
            } finally {
                count++;
            }
        }
        return s;
    }

    void sync() {
        synchronized (lock) {
            count++;
        }
    }

    int syncReturn(Object o) {
        synchronized (o) {
            if (o == lock) return 1;
            return o.hashCode();
        }
    }

    synchronized void syncMethod() {
        count += 2;
    }

    void rethrow(Object o) throws Exception {
        try {
            o.wait();
        } catch (InterruptedException e) {
            throw e;
        }
    }

    long longs(long a, double d, float f) {
        long r = a;
        if (a < 0L) r = -a;
        if (d > 1.5) r += 2;
        if (f <= 0.25f) r -= 3;
        if (d != d) r = 0;
        return r;
    }

    static int wideLocals(int p) {
        int a0 = p, a1 = a0 + 1, a2 = a1 + 1, a3 = a2 + 1, a4 = a3 + 1, a5 = a4 + 1, a6 = a5 + 1, a7 = a6 + 1;
        long l0 = a7, l1 = l0 + 1, l2 = l1 + 1, l3 = l2 + 1, l4 = l3 + 1, l5 = l4 + 1, l6 = l5 + 1, l7 = l6 + 1;
        long m0 = l7, m1 = m0, m2 = m1, m3 = m2, m4 = m3, m5 = m4, m6 = m5, m7 = m6, m8 = m7, m9 = m8;
        long n0 = m9, n1 = n0, n2 = n1, n3 = n2, n4 = n3, n5 = n4, n6 = n5, n7 = n6, n8 = n7, n9 = n8;
        long o0 = n9, o1 = o0, o2 = o1, o3 = o2, o4 = o3, o5 = o4, o6 = o5, o7 = o6, o8 = o7, o9 = o8;
        long q0 = o9, q1 = q0, q2 = q1, q3 = q2, q4 = q3, q5 = q4, q6 = q5, q7 = q6, q8 = q7, q9 = q8;
        long r0 = q9, r1 = r0, r2 = r1, r3 = r2, r4 = r3, r5 = r4, r6 = r5, r7 = r6, r8 = r7, r9 = r8;
        long s0 = r9, s1 = s0, s2 = s1, s3 = s2, s4 = s3, s5 = s4, s6 = s5, s7 = s6, s8 = s7, s9 = s8;
        long t0 = s9, t1 = t0, t2 = t1, t3 = t2, t4 = t3, t5 = t4, t6 = t5, t7 = t6, t8 = t7, t9 = t8;
        long u0 = t9, u1 = u0, u2 = u1, u3 = u2, u4 = u3, u5 = u4, u6 = u5, u7 = u6, u8 = u7, u9 = u8;
        long v0 = u9, v1 = v0, v2 = v1, v3 = v2, v4 = v3, v5 = v4, v6 = v5, v7 = v6, v8 = v7, v9 = v8;
        long w0 = v9, w1 = w0, w2 = w1, w3 = w2, w4 = w3, w5 = w4, w6 = w5, w7 = w6, w8 = w7, w9 = w8;
        long x0 = w9, x1 = x0, x2 = x1, x3 = x2, x4 = x3, x5 = x4, x6 = x5, x7 = x6, x8 = x7, x9 = x8;
        int big = (int) x9;
        big += 1000;
        for (int i = 0; i < 3; i++) big -= 7;
        return big;
    }
}
