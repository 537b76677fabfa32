package opt;

import java.util.Vector;

// Calls for the tree optimiser: static binding, inlining, quasi-inlining,
// tail calls and loop versioning.
public class Calls {
    int[] a = new int[10];
    int v;

    static int sq(int x) {
        return x * x;
    }

    static int sumOfSquares(int x, int y) {
        return sq(x) + sq(y);
    }

    static int fromOther(String s) {
        return Other.twice(s.length());
    }

    static int sizeOfNew() {
        Vector list = new Vector();
        list.addElement("x");
        return list.size();
    }

    static int quasi(Vector w) {
        return w.size();
    }

    static int down(int n, int acc) {
        if (n == 0) return acc;
        return down(n - 1, acc + 2);
    }

    static int swap(int a, int b, int k) {
        if (k == 0) return a * 10 + b;
        return swap(b, a, k - 1);
    }

    static int fill(int n, int z) {
        int[] arr = new int[n];
        int s = 0;
        for (int i = 0; i < z; i++) {
            arr[i] = i;
            s += arr[i];
        }
        return s;
    }

    void shrink() {
        a = new int[1];
    }

    int fillShrinking(int z) {
        int s = 0;
        for (int i = 0; i < z; i++) {
            a[i] = i;
            shrink();
            s++;
        }
        return s;
    }

    static int diff(int[] x, int[] y) {
        return x[0] - y[0];
    }

    static int passedEarlier(int m, int n) {
        int[] p = new int[] {m};
        int[] q = new int[] {n};
        return diff(p, p = q);
    }

    Calls self(Calls o) {
        return this;
    }

    static int receiverAssigned(int m, int n) {
        Calls p = new Calls();
        p.v = m;
        Calls q = new Calls();
        q.v = n;
        return p.self(p = q).v;
    }

    static int fail(int x) {
        throw new IllegalStateException("fail " + x);
    }

    static int onlyThrows(int x) {
        return x + fail(x);
    }

    // The lines of the loops of fill (46) and fillShrinking (59) are named by
    // tests/optimised_test.cpp.
    public static void main(String[] args) {
        System.out.println(sumOfSquares(3, 4));
        System.out.println(sizeOfNew());
        System.out.println(down(5000, 0));
        System.out.println(swap(1, 2, 3));
        System.out.println(fill(10, 10));
        System.out.println(passedEarlier(9, 4));
        System.out.println(receiverAssigned(9, 4));
        System.out.println(fromOther("abc"));
        try {
            System.out.println(fill(10, 11));
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("AIOOBE");
        }
        try {
            System.out.println(new Calls().fillShrinking(5));
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("AIOOBE");
        }
        try {
            System.out.println(onlyThrows(3));
        } catch (IllegalStateException e) {
            System.out.println(e.getMessage());
        }
    }
}

class Other {
    static int twice(int x) {
        return x + x;
    }
}
