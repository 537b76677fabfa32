package interp;

public abstract class Polygon implements Shape {
    protected final int size;

    protected Polygon(int size) {
        this.size = size;
    }

    public abstract int corners();
}
