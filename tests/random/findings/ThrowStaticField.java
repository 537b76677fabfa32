// Found by tools/randjava (issue 56): a throw of a static field (or of a
// method's result) whose class was known only by name stopped natc with an
// internal failure: the Throwable test walked the class's ancestors before
// the class was loaded.  java: "npe 1", "npe 2".
public class ThrowStaticField {
  static RuntimeException none;
  static int n;

  static IllegalStateException make() {
    return null;
  }

  static void f() {
    n++;
    throw none;
  }

  static void g() {
    n++;
    throw make();
  }

  public static void main(String[] args) {
    try {
      f();
    } catch (NullPointerException e) {
      System.out.println("npe " + n);
    }
    try {
      g();
    } catch (NullPointerException e) {
      System.out.println("npe " + n);
    }
  }
}
