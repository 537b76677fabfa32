package interp;

public class Circle implements Shape {
    private final int radius;

    public Circle(int radius) {
        this.radius = radius;
    }

    public int area() {
        return 3 * radius * radius;
    }
}
