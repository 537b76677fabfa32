package layout;

/** Overrides in the same package; a private method named like the base's. */
public class Circle extends Shape {
    private double radius;
    byte kind;
    Named label;

    public Circle(double radius) { this.radius = radius; }

    public double area() { return radius * radius * 3; }
    public int rank() { return 2; }
    int packageRank() { return 3; }
    private int secret() { return 8; }
    public String name() { return "circle"; }
    public void grow(int by) { radius += by; }
}
