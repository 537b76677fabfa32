package protos;

/** Methods whose parameters and results cover every descriptor kind. */
public class Protos implements Runnable {
    long wide;
    Runnable next;

    public Protos(byte b, char c) {
        wide = b + c;
    }

    public void run() {
    }

    static int sum(byte b, short s, char c, boolean z, int i) {
        return b + s + c + (z ? 1 : 0) + i;
    }

    double mix(long j, float f, double d, Object o, Runnable r, int[] a, String[][] s) {
        return j + f + d;
    }

    native void stay(byte b, long j, Runnable r, boolean z, double d);

    static native Runnable pick(char c, double d, Protos p);

    static native byte small(short s);

    static boolean flag(Runnable r) {
        return r != null;
    }

    char tag() {
        return 'p';
    }

    Runnable self() {
        return this;
    }

    long many(int a, long b, int c, double d, int e) {
        return a + b + c + e;
    }
}
