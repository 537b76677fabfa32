package cg;

// Try statements: catch clauses, finally statements, jumps out of nested
// finally blocks, rethrows, reentrant locking and static initialisation.
// main prints the order in which the parts run; java's output is the
// expectation for the compiled program.
public class Finally {
    static StringBuffer out = new StringBuffer();
    static int initialised = init();

    static int init() { out.append("clinit "); return 7; }

    static void say(String s) { out.append(s).append(' '); }

    static int nested(int n) {
        try {
            try {
                if (n == 0) return 1;
                say("inner");
            } finally {
                say("f1");
            }
            if (n == 1) return 2;
        } finally {
            say("f2");
        }
        return 3;
    }

    static void loops() {
        for (int i = 0; i < 4; i++) {
            try {
                try {
                    if (i == 1) continue;
                    if (i == 3) break;
                    say("body" + i);
                } finally {
                    say("in" + i);
                }
            } finally {
                say("out" + i);
            }
        }
    }

    static void dispatch(int k) {
        try {
            if (k == 0) throw new IllegalArgumentException("a");
            if (k == 1) throw new IllegalStateException("b");
            if (k == 2) throw new UnsupportedOperationException("c");
            say("none");
        } catch (IllegalArgumentException e) {
            say("iae");
        } catch (IllegalStateException e) {
            say("ise");
        } catch (RuntimeException e) {
            say("rte");
        } finally {
            say("fin" + k);
        }
    }

    static void rethrow() throws Exception {
        try {
            throw new Exception("x");
        } catch (Exception e) {
            say("caught");
            throw e;
        } finally {
            say("after");
        }
    }

    synchronized void reentrant(int depth) {
        say("lock" + depth);
        if (depth > 0) reentrant(depth - 1);
        synchronized (this) {
            say("again" + depth);
        }
    }

    static void empty() {
        try {
        } finally {
            say("emptyfin");
        }
    }

    public static void main(String[] args) {
        for (int n = 0; n < 3; n++) say("n" + nested(n));
        loops();
        for (int k = 0; k < 4; k++) dispatch(k);
        try {
            rethrow();
        } catch (Exception e) {
            say("main" + e.getMessage());
        }
        new Finally().reentrant(2);
        empty();
        say("init" + initialised);
        System.out.println(out.toString().trim());
    }
}
