package slots;

public interface I {
  int SIZE = 3;
  void go();
  int size();
}
