package shapes;

public class Rectangle extends Shape implements Comparable {
    protected final int width;
    protected final int height;

    public Rectangle(int width, int height) {
        this("rectangle", width, height);
    }

    protected Rectangle(String name, int width, int height) {
        super(name);
        this.width = width;
        this.height = height;
    }

    public double area() {
        return (double) width * height;
    }

    public int compareTo(Object other) {
        double d = area() - ((Shape) other).area();
        return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
}
