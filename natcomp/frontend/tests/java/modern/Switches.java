package corpus8;

import java.util.ArrayList;
import java.util.List;

public class Switches<T extends Comparable<T>> {
    enum Color { RED, GREEN, BLUE }

    static int byName(String s) {
        switch (s) {
            case "alpha": return 1;
            case "beta": return 2;
            case "Aa": return 3;
            case "BB": return 4;
            default: return 0;
        }
    }

    static int byColor(Color c) {
        switch (c) {
            case RED: return 1;
            case BLUE: return 3;
            default: return 2;
        }
    }

    private final List<T> items = new ArrayList<T>();

    @Deprecated
    public T max() {
        T best = null;
        for (T t : items) {
            if (best == null || t.compareTo(best) > 0) best = t;
        }
        return best;
    }

    static int tryResources(java.io.InputStream in) throws java.io.IOException {
        try (java.io.InputStream s = in) {
            return s.read();
        } finally {
            System.out.println("done");
        }
    }

    static String plain(int x) {
        StringBuilder sb = new StringBuilder();
        for (int i = 0; i < x; i++) sb.append(i).append(',');
        return sb.toString();
    }
}
