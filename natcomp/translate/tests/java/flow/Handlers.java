// Exception tables as compilers make them: finally blocks (jsr/ret under
// ecj -1.4, copied code under javac), synchronized blocks and methods, and
// catch clauses that share a handler.
package flow;

public class Handlers {
    int count;

    int finallyReturn(int x) {
        try {
            if (x > 0) return 1;
            x++;
        } finally {
            count++;
        }
        return x;
    }

    int finallyTwoExits(int x) {
        try {
            if (x == 1) return 10;
            if (x == 2) return 20;
            x--;
        } finally {
            count += x;
        }
        return x;
    }

    void syncBlock(Object o) {
        synchronized (o) {
            count++;
        }
    }

    int syncReturn(Object o) {
        synchronized (o) {
            return o.hashCode();
        }
    }

    long syncLong(Object o, long v) {
        synchronized (o) {
            return v + count;
        }
    }

    int catchOnly(String s) {
        try {
            return Integer.parseInt(s);
        } catch (NumberFormatException e) {
            return 0;
        }
    }
}
