package trees;

public class Evals {
    static int counter = 3;
    static long big = 1;

    static int bytes(int x, int y) {
        byte a = (byte) x;
        byte b = (byte) y;
        byte c = (byte) (a * b);
        short s = (short) (x * 1000);
        char ch = (char) (y + 65);
        ch += 2;
        s -= a;
        return c + s + ch;
    }

    static int compound(int x, int y) {
        byte[] b = new byte[4];
        int i = 1;
        b[0] = (byte) y;
        b[i++] += x;
        b[i] = (byte) (x * 7);
        b[i] /= 258;
        b[i + 1] %= 3;
        return b[0] * 1000000 + b[1] * 1000 + b[2] + i * 7;
    }

    static synchronized int locked(int x, int y) {
        counter += x;
        return counter * y;
    }

    static int loops(int x, int y) {
        int s = 0;
        for (int i = 0; i < (x & 15); i++) {
            if (i % 3 == y % 3) continue;
            s += i * y;
        }
        while (s > 1000) s -= 7;
        return s;
    }

    public static void main(String[] args) {
        int[] xs = {0, 1, -1, 127, -128, 200, 300, 65535, -70000};
        for (int i = 0; i < xs.length; i++)
            for (int j = 0; j < xs.length; j++) {
                int x = xs[i], y = xs[j];
                System.out.println("bytes " + x + " " + y + " " + bytes(x, y));
                System.out.println("compound " + x + " " + y + " " + compound(x, y));
                System.out.println("locked " + x + " " + y + " " + locked(x, y));
                System.out.println("loops " + x + " " + y + " " + loops(x, y));
            }
    }
}
