package programs;

import java.util.Enumeration;
import java.util.Hashtable;
import java.util.Vector;

/** A small stock-keeping program in the Java 1.4 style. */
public class Inventory {
    public static final int KIND_TOOL = 1;
    public static final int KIND_PART = 2;
    public static final int KIND_BOOK = 3;
    static long created = 1;
    static float rate = 1.5f;
    static double factor = 2.25;
    static String label = "stock";
    private static int counter;

    private final Hashtable items = new Hashtable();
    private final Vector log = new Vector();
    private byte[] flags = new byte[16];
    private short level;
    private char grade = 'a';
    private final Object lock = new Object();

    /** One entry of the stock. */
    public static class Item {
        final String name;
        final int kind;
        int count;
        double price;

        Item(String name, int kind, int count, double price) {
            this.name = name;
            this.kind = kind;
            this.count = count;
            this.price = price;
        }

        double value() {
            return count * price;
        }

        public String toString() {
            StringBuffer b = new StringBuffer();
            b.append(name).append(" x").append(count);
            if (price > 0) b.append(" @ ").append(price);
            return b.toString();
        }
    }

    /** Visits the items. */
    public interface Visitor {
        void visit(Item item);
    }

    /** Sums the value of what it visits. */
    class Totaller implements Visitor {
        double total;
        int seen;

        public void visit(Item item) {
            total += item.value();
            seen++;
        }
    }

    public Inventory() {
        counter++;
    }

    public synchronized void add(String name, int kind, int count, double price) {
        Item old = (Item) items.get(name);
        if (old != null) {
            old.count += count;
            old.price = price;
        } else {
            items.put(name, new Item(name, kind, count, price));
        }
        record("add " + name + " " + count);
    }

    public boolean remove(String name, int count) {
        synchronized (lock) {
            Item it = (Item) items.get(name);
            if (it == null || it.count < count) return false;
            it.count -= count;
            if (it.count == 0) items.remove(name);
        }
        record("remove " + name);
        return true;
    }

    private void record(String line) {
        log.addElement(line);
        if (log.size() > 100) log.removeElementAt(0);
    }

    public static String kindName(int kind) {
        switch (kind) {
            case KIND_TOOL:
                return "tool";
            case KIND_PART:
                return "part";
            case KIND_BOOK:
                return "book";
            default:
                return "other";
        }
    }

    public static int weightOf(int kind) {
        int w;
        switch (kind) {
            case 1: w = 10; break;
            case 2: w = 3; break;
            case 7: w = 70; break;
            case 100: w = 1; break;
            default: w = 0;
        }
        return w;
    }

    public void each(Visitor v) {
        Enumeration e = items.elements();
        while (e.hasMoreElements()) v.visit((Item) e.nextElement());
    }

    public double total() {
        Totaller t = new Totaller();
        each(t);
        return t.total;
    }

    public int countKind(final int kind) {
        final int[] n = new int[1];
        each(new Visitor() {
            public void visit(Item item) {
                if (item.kind == kind) n[0] += item.count;
            }
        });
        return n[0];
    }

    public String report() {
        StringBuffer b = new StringBuffer(label);
        b.append(':');
        Vector names = new Vector(items.keySet());
        for (int i = 0; i < names.size(); i++) {
            Item it = (Item) items.get(names.elementAt(i));
            b.append(' ').append(it);
        }
        return b.toString();
    }

    public int parseCount(String text) {
        try {
            return Integer.parseInt(text.trim());
        } catch (NumberFormatException e) {
            record("bad count " + text);
            return -1;
        } finally {
            counter++;
        }
    }

    public void mark(int i, int bits) {
        flags[i] |= bits;
        flags[i++] += 3;
        flags[i] /= 258;
        level += bits;
        level <<= 1;
        grade += 1;
    }

    public int checksum() {
        int sum = 0;
        for (int i = 0; i < flags.length; i++) {
            sum = sum * 31 + flags[i];
            sum ^= sum >>> 7;
        }
        return sum + level + grade;
    }

    public static Class typeOf(boolean item) {
        return item ? Item.class : Inventory.class;
    }

    public static synchronized int next() {
        return ++counter;
    }

    public long stamp(long base) {
        long t = base * 1000L + created;
        if (t < 0) t = -t;
        return t % 1000003L;
    }

    public float scaled(float v) {
        return v * rate + (float) factor;
    }

    public String grade(int score) {
        char g = score >= 90 ? 'A' : score >= 75 ? 'B' : score >= 50 ? 'C' : 'F';
        return String.valueOf(g);
    }

    public Object[] snapshot() {
        Object[] out = new Object[items.size()];
        int i = 0;
        for (Enumeration e = items.keys(); e.hasMoreElements();) out[i++] = e.nextElement();
        return out;
    }

    public int search(int[] sorted, int key) {
        int lo = 0;
        int hi = sorted.length - 1;
        while (lo <= hi) {
            int mid = (lo + hi) >>> 1;
            if (sorted[mid] < key) lo = mid + 1;
            else if (sorted[mid] > key) hi = mid - 1;
            else return mid;
        }
        return -(lo + 1);
    }

    public static void sort(int[] a) {
        for (int i = 1; i < a.length; i++) {
            int v = a[i];
            int j = i - 1;
            while (j >= 0 && a[j] > v) {
                a[j + 1] = a[j];
                j--;
            }
            a[j + 1] = v;
        }
    }

    public String describe(Object o) {
        if (o instanceof Item) return "item " + ((Item) o).name;
        if (o instanceof String) return "name " + o;
        if (o instanceof int[]) return "ints " + ((int[]) o).length;
        return o == null ? "nothing" : o.getClass().getName();
    }

    public static void main(String[] args) {
        Inventory inv = new Inventory();
        inv.add("hammer", KIND_TOOL, 3, 12.5);
        inv.add("bolt", KIND_PART, 200, 0.05);
        inv.add("manual", KIND_BOOK, 1, 30);
        inv.remove("bolt", 50);
        System.out.println(inv.report());
        System.out.println(inv.total() + " " + inv.countKind(KIND_PART));
        System.out.println(kindName(2) + weightOf(7) + inv.parseCount(" 12 ") + inv.parseCount("x"));
        int[] a = {5, 3, 9, 1};
        sort(a);
        System.out.println(inv.search(a, 9) + " " + inv.grade(80) + " " + typeOf(true).getName());
        inv.mark(2, 5);
        System.out.println(inv.checksum() + " " + next() + " " + inv.stamp(7) + " " + inv.scaled(2f));
        System.out.println(inv.describe(a) + inv.describe(null) + inv.snapshot().length);
    }
}
