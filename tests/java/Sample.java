package e2e;

import java.io.IOException;
import java.util.Hashtable;
import java.util.Vector;

/** Classes whose references cover the kinds of constants and descriptors. */
public class Sample implements Runnable, Cloneable {
    public static final String NAME = "sample";
    private static int[][] grid = new int[3][4];
    protected Vector items = new Vector();
    volatile long stamp;
    Object[] objects;

    public interface Listener {
        void changed(Sample s, String[] names) throws IOException;
    }

    static class Node {
        Node next;
        char tag;
    }

    class Inner extends Node {
        double weight = grid.length;
    }

    public Sample() {
        stamp = System.currentTimeMillis();
    }

    public void run() {
        Hashtable table = new Hashtable();
        table.put(NAME, new Inner());
        items.addElement(table);
        if (items.size() > 2) {
            throw new IllegalStateException("too many");
        }
    }

    public Object copy() throws CloneNotSupportedException {
        return clone();
    }

    public static Sample[] many(int n, Listener l) throws IOException {
        Sample[] out = new Sample[n];
        for (int i = 0; i < n; i++) {
            out[i] = new Sample();
            if (l != null) {
                l.changed(out[i], new String[] { NAME });
            }
        }
        return out;
    }
}
