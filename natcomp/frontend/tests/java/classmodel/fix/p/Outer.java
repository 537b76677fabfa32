package p;

public class Outer {
  private static class In {
    int x;
  }
  class Inner2 {
    void touch() { made = null; }
  }
  Object made;
  void make() {
    made = new Runnable() {
      public void run() {}
    };
    made = new In();
  }
}
