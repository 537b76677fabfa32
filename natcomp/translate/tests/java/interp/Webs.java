// Local slots that hold unrelated variables in turn, and variables whose
// type comes from their uses: the variables found without a
// LocalVariableTable are checked against the table of the -g build.
package interp;

import java.io.Serializable;
import java.util.Vector;

public class Webs {
    // Every type a local below may settle to, so that the assignability
    // probe answers for it.
    Object object;
    Number number;
    Integer integer;
    Long longObject;
    Comparable comparable;
    Serializable serializable;
    CharSequence chars;
    String string;
    StringBuffer buffer;
    Vector vector;
    Shape shape;
    Polygon polygon;
    Circle circle;
    Square square;
    Triangle triangle;
    int[] ints;
    Object[] objects;
    String[] strings;

    static int reuse(int n) {
        {
            int a = n * 2;
            n = a + 1;
        }
        {
            String s = "x" + n;
            n = s.length();
        }
        {
            double d = n / 3.0;
            n = (int) d;
        }
        return n;
    }

    static int counter(int n) {
        int s = 0;
        for (int i = 0; i < n; i++) s += i;
        return s;
    }

    static int twoLoops(int[] a) {
        int s = 0;
        for (int i = 0; i < a.length; i++) s += a[i];
        for (int j = a.length - 1; j >= 0; j--) s -= a[j] / 2;
        return s;
    }

    static Object numbers(boolean big, int v) {
        Number n;
        if (big) n = new Long(v);
        else n = new Integer(v);
        return n;
    }

    static int shapes(boolean round, int size) {
        Shape s;
        if (round) s = new Circle(size);
        else s = new Square(size);
        return s.area();
    }

    static int polygons(int n) {
        Polygon p = n > 4 ? (Polygon) new Square(n) : new Triangle(n);
        return p.corners() + p.area();
    }

    static int arrays(int n) {
        int[] a = new int[n];
        String[] t = new String[n];
        for (int i = 0; i < n; i++) {
            a[i] = i;
            t[i] = "" + i;
        }
        return a.length + t.length;
    }

    static int vectors(Vector v) {
        int total = 0;
        for (int i = 0; i < v.size(); i++) {
            String s = (String) v.elementAt(i);
            total += s.length();
        }
        return total;
    }

    static long mixed(int k) {
        long sum = 0;
        for (int i = 0; i < k; i++) {
            long sq = (long) i * i;
            sum += sq;
        }
        float f = sum;
        return (long) (f / 2);
    }
}
