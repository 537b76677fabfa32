package cg;

// Synchronized blocks and methods.
public class Monitors {
    private int count;
    private static int total;

    synchronized void bump() { count++; }

    static synchronized void bumpAll() { total++; }

    int nested(Object a, Object b) {
        synchronized (a) {
            synchronized (b) {
                return count;
            }
        }
    }

    void loop(Object lock, int n) {
        for (int i = 0; i < n; i++) {
            synchronized (lock) {
                if (i == 3) continue;
                if (i == 5) break;
                count += i;
            }
        }
    }
}
