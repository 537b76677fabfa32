package trees;

/** Shapes of the post-pass: narrow arithmetic, compound assignments, locks, strings. */
public class Arith {
    static long count = 1;
    static float ratio = 0.5f;
    static double scale = 2.0;
    static int five = 5;
    static boolean on = true;
    static String greeting = "hello";
    static int later;
    static final String NAME = "named";

    static {
        if (five > 4) later = 7;
        five = 6;
    }

    static int addBytes(byte a, byte b) {
        return a + b;
    }

    static void compound(byte[] b, int i, int x) {
        b[i++] += x;
        b[i] /= 258;
    }

    static short addShort(short s, int v) {
        s += v;
        return s;
    }

    static char next(char c) {
        return (char) (c + 1);
    }

    static synchronized int locked(int x) {
        return x + 1;
    }

    synchronized int lockedToo(int x) {
        return x - 1;
    }

    static String pick(int k) {
        return k > 0 ? "alpha" : "beta";
    }

    static String again() {
        return "alpha";
    }

    static String accented() {
        return "\u00e9t\u00e9";
    }

    static void remainder(byte[] b, int i) {
        b[i++] %= 300;
    }
}
