// One statement per method (and its return): the text of each method's
// statement list is checked against a table, and every shape the
// interpreter rebuilds appears at least once.
package interp;

public class Stmts {
    int f;
    long big;
    static int count;
    Stmts next;

    static int chain(int y, int v) {
        int x = y = v;
        return x;
    }

    static int postIncrement(int i) {
        int r = i++;
        return r + i;
    }

    static int preIncrement(int i, int x) {
        int r = x + ++i;
        return r;
    }

    static void arrayCompound(int[] a, int i, int x) {
        a[i] += x;
    }

    static int arrayAssignValue(int[] a, int i, int v, int x) {
        return x + (a[i] = v);
    }

    static int fieldPostIncrement(Stmts o) {
        return o.f++;
    }

    static int staticPostIncrement() {
        return count++;
    }

    static void fieldCompound(Stmts o, int x) {
        o.f += x;
    }

    static int conditional(boolean c, int a, int b) {
        int x = c ? a : b;
        return x;
    }

    static boolean andChain(int a, int b, int c) {
        return a > b && b > c;
    }

    static int orChain(int a, int b) {
        if (a == 0 || b == 0) return 1;
        return 2;
    }

    static int andOrChain(int a, int b, int c) {
        if ((a > b && b > c) || c == 42) return 1;
        return 0;
    }

    static boolean both(int a, int b) {
        boolean r = a > 0 && b > 0;
        return r;
    }

    static boolean either(int a, int b) {
        boolean r = a > 0 || b > 0;
        return r;
    }

    static boolean longLess(long a, long b) {
        return a < b;
    }

    static int floatLess(float f, float g) {
        if (f < g) return 1;
        return 0;
    }

    static int floatGreater(float f, float g) {
        if (f > g) return 1;
        return 0;
    }

    static int doubleGreater(double d, double e) {
        if (d > e) return 1;
        return 0;
    }

    static int doubleCompareValue(double d, double e) {
        int r = d < e ? -1 : 0;
        return r;
    }

    static Object construct() {
        return new StringBuffer("x");
    }

    static void discardCall(StringBuffer b) {
        b.append("x");
    }

    static void discardLong(Stmts o) {
        o.longValue();
    }

    long longValue() {
        return big;
    }

    static int flags(int n) {
        int z = 0;
        if (n > 3) z = 1;
        int c = 200;
        if (n > 4) c = 0;
        int b = -1;
        if (n > 5) b = 100;
        return sink(z, c, b);
    }

    static int sink(int z, int c, int b) {
        return 0;
    }

    static int widen(char c, boolean b) {
        int x = -1;
        if (b) x = c;
        return x;
    }

    static int[] initialiser() {
        return new int[] {7, 8, 9};
    }

    static int[] copy(int[] a) {
        return (int[]) a.clone();
    }

    static String concat(String s, int i) {
        return s + i;
    }

    static int sum(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++) s += a[i];
        return s;
    }

    static int select(int k) {
        switch (k) {
            case 1: return 10;
            case 7: return 70;
            case 1000: return 1;
            default: return 0;
        }
    }

    static Class literal() {
        return String.class;
    }

    static int guarded(int[] a) {
        try {
            return a[0];
        } catch (RuntimeException e) {
            return -1;
        } finally {
            count++;
        }
    }

    synchronized int locked() {
        return f;
    }
}
