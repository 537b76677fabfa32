package cg;

// Throws of new objects, of variables, and rethrows.
public class Throws {
    static void plain() { throw new IllegalStateException(); }

    static void message(String m) { throw new IllegalArgumentException(m); }

    static void number(int n) throws Exception { throw new Oops(n); }

    static void other(Throwable t) throws Throwable { throw t; }

    static void twoArgs(String m, Throwable c) { throw new RuntimeException(m, c); }
}

class Oops extends Exception {
    int code;
    Oops(int code) { this.code = code; }
}
