// What the JVM computes for counting loops over a table of start values,
// bounds and steps (near the int limits too): for each row the line
// "start bound step r i", where r folds every value of the control
// variable i and i is its value after the loop.  The tree-optimiser tests
// unroll the same loops and run them with their tree evaluator.
public class TreeLoopOracle {
    static final int MAX = Integer.MAX_VALUE;
    static final int MIN = Integer.MIN_VALUE;
    static final int[][] ROWS = {
        {0, 9, 1}, {0, 10, 1}, {1, 10, 3}, {1, 2, 1}, {10, 1, -2}, {10, 1, -3}, {-7, 7, 5},
        {5, 4, 1}, {3, 3, 1}, {4, 5, -1}, {MAX - 5, MAX - 1, 1}, {MAX - 10, MAX - 2, 2},
        {MAX - 3, MAX - 1, 1}, {MIN + 5, MIN + 1, -1}, {MIN + 9, MIN + 2, -3}, {MIN + 4, MIN + 1, -1},
    };

    static void run(int a, int z, int s) {
        int r = 7;
        int i;
        if (s > 0) {
            for (i = a; i <= z; i += s) r = r * 31 + i;
        } else {
            for (i = a; i >= z; i += s) r = r * 31 + i;
        }
        System.out.println(a + " " + z + " " + s + " " + r + " " + i);
    }

    public static void main(String[] args) {
        for (int[] row : ROWS) run(row[0], row[1], row[2]);
    }
}
