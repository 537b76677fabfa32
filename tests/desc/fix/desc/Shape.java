package desc;

// An abstract class with interfaces: no interface tables, no instance size.
public abstract class Shape implements I1, Comparable {
  protected int sides;
  public abstract double area();
  public int one() { return sides; }
}
