package trees;

public class Lib {
    public static int half = 1;

    public static int twice(int x) {
        return 2 * x;
    }
}
