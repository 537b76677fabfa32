// A null object whose field is stored, or whose method is called, with a
// value or argument that has a side effect: java evaluates the value and
// the arguments (printing "g") before it throws NullPointerException.
public class NullReceiverAfterOperands {
  int f;
  static NullReceiverAfterOperands p;
  static int n;

  void m(int x) {
  }

  static int g() {
    n++;
    return 1;
  }

  public static void main(String[] args) {
    try {
      p.f = g();
    } catch (NullPointerException e) {
      System.out.println("npe store n=" + n);
    }
    try {
      p.m(g());
    } catch (NullPointerException e) {
      System.out.println("npe call n=" + n);
    }
    try {
      p.f += g();
    } catch (NullPointerException e) {
      System.out.println("npe compound n=" + n);
    }
    System.out.println("n=" + n);
  }
}
