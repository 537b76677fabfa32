package misc;

public class T2 extends T1 {
  volatile int counter;
  T1 other;
  Thread self;
  Object plain;
}
