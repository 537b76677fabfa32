package desc;

// Implements one() with a final method of its own class, which answers
// the interface even though the base's virtual one exists.
public class Impl extends Base implements I1, I2 {
  public final int one() { return 11; }
}
