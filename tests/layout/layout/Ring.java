package layout;

/** A third level; a final override and a new final method. */
public final class Ring extends Circle {
    short width;
    boolean open;

    public Ring(double radius) { super(radius); }

    public final double area() { return 1; }
    public final void shrink() { }
    public String toString() { return "ring"; }
}
