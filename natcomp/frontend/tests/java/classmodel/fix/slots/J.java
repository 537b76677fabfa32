package slots;

public interface J extends I {
  void jump(long distance);
}
