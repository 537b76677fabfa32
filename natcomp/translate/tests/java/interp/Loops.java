package interp;

// Loops of every shape that loop recovery tells apart.
class Loops {
    static int belowLength(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++) s += a[i];
        return s;
    }

    static int upToInclusive(int n) {
        int s = 0;
        for (int i = 0; i <= n; i++) s += i;
        return s;
    }

    static int downToOne(int n) {
        int s = 0;
        for (int i = n; i > 0; i--) s += i;
        return s;
    }

    static int downToZero(int n) {
        int s = 0;
        for (int i = n; i >= 0; i--) s += i;
        return s;
    }

    static int belowConstant() {
        int s = 0;
        for (int i = 0; i < 10; i += 2) s += i;
        return s;
    }

    // n - 1 wraps for n = Integer.MIN_VALUE, where the loop runs no time.
    static int belowVariable(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) s += i;
        return s;
    }

    // n + 1 wraps for n = Integer.MAX_VALUE, where the loop runs no time.
    static int aboveVariable(int n) {
        int s = 0;
        for (int i = n + 5; i > n; i--) s += i;
        return s;
    }

    // A local less a constant, as the test computes it (n - 1 wraps for
    // n = Integer.MIN_VALUE, and so does the start): the FOR's limit less
    // one runs under the first test.
    static int belowVariableLessOne(int n) {
        int s = 0;
        for (int i = n - 5; i < n - 1; i++) s += i;
        return s;
    }

    static int aboveVariablePlusTwo(int n) {
        int s = 0;
        for (int i = n + 9; i > n + 2; i--) s += i;
        return s;
    }

    // A product is no local plus a constant.
    static int belowVariableTimesTwo(int n) {
        int s = 0;
        for (int i = 0; i < n * 2; i++) s += i;
        return s;
    }

    // Steps of two may pass Integer.MAX_VALUE and go on below n.
    static int belowVariableByTwo(int n) {
        int s = 0;
        for (int i = 0; i < n; i += 2) s += i;
        return s;
    }

    // The counter wraps at the end of the int range: the loop goes on, here
    // until the body sees the wrapped counter.
    static int upToMaxValue() {
        int s = 0;
        for (int i = 2147483640; i <= Integer.MAX_VALUE; i++) {
            if (i < 0) return s;
            s += i & 7;
        }
        return -1;
    }

    static int belowMinValue() {
        int s = 0;
        for (int i = 0; i < Integer.MIN_VALUE; i++) s += i;
        return s;
    }

    static int limitChanged(int n) {
        int s = 0;
        for (int i = 0; i <= n; i++) {
            s += i;
            n--;
        }
        return s;
    }

    static int limitChangedInExpression(int n) {
        int s = 0;
        for (int i = 0; i <= n; i++) s += n--;
        return s;
    }

    static void counterInExpression(int[] a) {
        for (int i = 0; i < a.length; i++) a[i++] = 1;
    }

    static int counterAssigned(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++) {
            s += a[i];
            if (s > 10) i = a.length;
        }
        return s;
    }

    static int withBreak(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++) {
            if (a[i] == 0) break;
            s += a[i];
        }
        return s;
    }

    static int withContinue(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++) {
            if (a[i] == 0) continue;
            s += a[i];
        }
        return s;
    }

    static int nested(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++)
            for (int j = 0; j <= i; j++) s += a[j];
        return s;
    }

    static int halve(int n) {
        while (n > 1) n /= 2;
        return n;
    }

    static int countedDo() {
        int s = 0;
        int i = 0;
        do {
            s += i;
        } while (++i < 10);
        return s;
    }

    static int doStartsAtLimit() {
        int s = 0;
        int i = 10;
        do {
            s += i;
        } while (++i < 10);
        return s;
    }
}
