package desc;

// Overrides finalize() with an empty body: a trivial finalizer again.
public class QuietFinal {
  protected void finalize() {}
}
