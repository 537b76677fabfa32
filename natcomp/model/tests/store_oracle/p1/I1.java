package p1;

public interface I1 {
  String run();
}
