package desc;

// The base implements I2; the derived class names I1 and I2 again, which
// adds nothing to its interface order.
public class Base implements I2 {
  public int one() { return 1; }
  public int two(int x) { return x; }
}
