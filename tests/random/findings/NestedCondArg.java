// Found by tools/randjava: a conditional whose condition is itself a
// conditional, as a call argument after another one (a value already on the
// operand stack at the inner join).
// natcomp, every option set: internal failure, ASSERT(FALSE,100) at line 48 of ControlFlow_index.cpp.
public class NestedCondArg {
  static boolean s2;
  static int r;

  static void m(int a, int b) { r = a * 10 + b; }

  static void f() { m(4, (s2 ? true : s2) ? 1 : 2); }

  public static void main(String[] args) {
    f();
    System.out.println(r);
  }
}
