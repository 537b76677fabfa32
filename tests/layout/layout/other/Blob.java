package layout.other;

import layout.Shape;

/** Another package: the package-private method is not overridden. */
public class Blob extends Shape implements Comparable {
    long volume;
    char c1, c2, c3;

    public double area() { return volume; }
    public String name() { return "blob"; }
    int packageRank() { return 0; }
    public int compareTo(Object o) { return 0; }
}
