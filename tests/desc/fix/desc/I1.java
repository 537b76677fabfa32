package desc;

public interface I1 {
  int one();
}
