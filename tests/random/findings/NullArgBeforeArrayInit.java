// A null argument saved into a temporary before a later argument's array
// initialiser: the temporary was typed as Object (or as an earlier
// argument's class), which does not implement the parameter's interface,
// and the class was refused.
public class NullArgBeforeArrayInit {
  interface I1 {
  }

  static class C2 {
  }

  static void f(I1 p, char[] c) {
    System.out.println((p == null) + " " + c.length);
  }

  static void k(C2 p, char[] c) {
    System.out.println((p == null) + " " + c[0]);
  }

  public static void main(String[] a) {
    k(new C2(), new char[] {'a'});
    f(null, new char[] {'a'});
  }
}
