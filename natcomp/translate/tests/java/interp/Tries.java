package interp;

// Try statements and synchronized blocks as ecj -1.4 compiles them: catch
// clauses, finally subroutines called by jsr, and exits out of protected
// and synchronized code.
class Tries {
    static int count;
    static Object lock = new Object();

    static int oneCatch(int x) {
        try {
            x = 10 / x;
        } catch (ArithmeticException e) {
            x = -1;
        }
        return x;
    }

    static int twoCatches(int[] a, int i) {
        int r;
        try {
            r = a[i] / i;
        } catch (ArithmeticException e) {
            r = -1;
        } catch (ArrayIndexOutOfBoundsException e) {
            r = -2;
        }
        return r;
    }

    static int tryFinally(int x) {
        try {
            x = x * 2;
        } finally {
            count++;
        }
        return x;
    }

    // The finally changes the value returned after the statement.
    static int finallyChangesResult(int x) {
        try {
            x = x * 2;
        } finally {
            x++;
        }
        return x;
    }

    static int returnInTry(int x) {
        try {
            if (x > 0) return 1;
            x++;
        } finally {
            count++;
        }
        return x;
    }

    static int catchFinally(int x) {
        try {
            x = 10 / x;
        } catch (ArithmeticException e) {
            x = -1;
        } finally {
            count++;
        }
        return x;
    }

    // Every part returns: the protected code and the catch return after
    // calling the finally.
    static int returnsEverywhere(int[] a, int i) {
        try {
            return a[i];
        } catch (RuntimeException e) {
            return -1;
        } finally {
            count++;
        }
    }

    static int breakContinue(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            try {
                if (i == 3) break;
                if (i == 1) continue;
                s += i;
            } finally {
                count++;
            }
        }
        return s;
    }

    // A break to the return after the loop: the finally changes the
    // value returned.
    static int breakPastFinally(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            try {
                if (i == 3) break;
                s += i;
            } finally {
                s += 100;
            }
        }
        return s;
    }

    static int nestedChangesResult(int x) {
        try {
            try {
                x = 100 / x;
            } finally {
                x += 7;
            }
        } catch (ArithmeticException e) {
            x = -5;
        }
        return x;
    }

    static int nested(int x) {
        try {
            try {
                x = 100 / x;
            } finally {
                count++;
            }
        } catch (ArithmeticException e) {
            x = -5;
        }
        return x;
    }

    static void syncBlock() {
        synchronized (lock) {
            count++;
        }
    }

    static int syncReturn(Object o) {
        synchronized (o) {
            return count;
        }
    }

    static void syncNested(Object a, Object b) {
        synchronized (a) {
            synchronized (b) {
                count++;
            }
        }
    }

    static int syncLoop(Object o, int n) {
        int s = 0;
        for (int i = 0; i < n; i++) {
            synchronized (o) {
                if (i == 2) continue;
                if (i == 4) break;
                s += i;
            }
        }
        return s;
    }

    static int syncInFinally(Object o, int x) {
        try {
            x++;
        } finally {
            synchronized (o) {
                count++;
            }
        }
        return x;
    }

    // The protected code ends by leaving the loop; the catch goes on with
    // the next iteration.
    static int breakPastCatch(int n) {
        int s = 0;
        int i;
        for (i = 0; i < n; i++) {
            try {
                s += 10 / (i & 1);
                if (i >= 5) break;
            } catch (ArithmeticException e) {
                s += 1000;
            }
        }
        return s + 100000 * i;
    }

    static int breakPastCatchAndFinally(int n) {
        int s = 0;
        int i;
        for (i = 0; i < n; i++) {
            try {
                s += 10 / (i & 1);
                if (i >= 5) break;
            } catch (ArithmeticException e) {
                s += 1000;
            } finally {
                count++;
            }
        }
        return s + 100000 * i;
    }
}
