package p1;

public interface I2 extends I1 {
  String two(int x);
}
