package desc;

// A superinterface of its own, and a constant: a static field of an interface.
public interface I2 extends I1 {
  int LIMIT = 10;
  int two(int x);
}
