package interp;

public class Square extends Polygon {
    public Square(int size) {
        super(size);
    }

    public int area() {
        return size * size;
    }

    public int corners() {
        return 4;
    }
}
