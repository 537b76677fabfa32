package desc;

// Overrides finalize() with a body: the descriptor names its slot and the
// instance grows by a word.
public class Finalizing {
  static int finalized;
  int id;
  protected void finalize() throws Throwable { finalized++; }
}
