package interp;

public class Triangle extends Polygon {
    public Triangle(int size) {
        super(size);
    }

    public int area() {
        return size * size / 2;
    }

    public int corners() {
        return 3;
    }
}
