package desc;

// Inherits the trivial finalize() of Object; one reference field.
public class Plain {
  Object only;
  int a, b, c;
}
