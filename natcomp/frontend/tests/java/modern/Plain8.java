package corpus8;

public final class Plain8 {
    public static final double E = 2.718281828459045;
    public static final float F = 3.4028235E38f;
    public static final long L = -1L;
    public static final String S = "\u0001\u007f\u0080\u07ff\u0800\uffff";

    private Plain8() { }

    static class Holder { static final Object O = new Object(); }

    static synchronized int guarded(Object o) {
        synchronized (o) {
            return o.hashCode();
        }
    }
}
