package shapes;

/** A plane figure. */
public abstract class Shape {
    private final String name;

    protected Shape(String name) {
        this.name = name;
    }

    public String getName() {
        return name;
    }

    public abstract double area();

    public String toString() {
        return name + " of area " + area();
    }
}
