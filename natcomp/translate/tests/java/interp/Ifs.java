package interp;

// Conditional statements of every shape that if/else recovery tells apart.
class Ifs {
    static int thenOnly(int a) {
        int r = 0;
        if (a > 0) r = 1;
        return r;
    }

    static int thenElse(int a) {
        int r;
        if (a > 0) r = 1;
        else r = 2;
        return r;
    }

    static int returnElse(int a) {
        if (a > 0) return 1;
        else a = a * 3;
        return a;
    }

    static int nested(int a, int b) {
        int r;
        if (a > 0) {
            if (b > 0) r = 1;
            else r = 2;
        } else {
            r = 3;
        }
        return r;
    }

    static int both(int a, int b) {
        int r = 0;
        if (a > 0 && b > 0) r = 1;
        else if (a < 0 || b < 0) r = 2;
        return r;
    }

    static int chain(int a) {
        int r;
        if (a == 1) r = 10;
        else if (a == 2) r = 20;
        else if (a == 3) r = 30;
        else r = 0;
        return r;
    }
}
