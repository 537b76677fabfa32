// Conditional expressions nested in one arm of another, whose three arms
// meet at one join in a temporary: arms that are integers of different
// kinds (byte, short, char, int) or int constants that the kind of another
// arm cannot hold.  The value is the int of the chosen arm.
public class NestedMixedConditionals {
  static short s = -32768;
  static short t = 1234;
  static byte b = -100;
  static char c = 60000;
  static int i = -70000;
  static byte n = 100;
  static double d = 1.0;

  static void show(String what, int v) {
    System.out.print(what + "=" + v + " ");
  }

  // p and q choose the arm: the inner condition's two arms, then the outer
  // else arm.
  static void shapes(boolean p, boolean q) {
    show("kS.S", (p ? (q ? 42650 : s) : s) - (++n));
    show("S.kS", (p ? (q ? s : 42650) : s) - 1);
    show("S.S.k", p ? (q ? s : t) : 42650);
    show("k.S.S", p ? 42650 : (q ? s : t));
    show("kB.B", p ? (q ? 200 : b) : b);
    show("kB.kS", p ? (q ? -40000 : b) : -129);
    show("C.S.S", p ? (q ? c : s) : t);
    show("S.C.S", p ? (q ? s : c) : t);
    show("S.S.C", p ? (q ? s : t) : c);
    show("B.C.B", p ? (q ? b : c) : b);
    show("C.C.S", p ? (q ? c : c) : s);
    show("C.C.k", p ? (q ? c : c) : -1);
    show("C.k.C", p ? (q ? c : -1) : c);
    show("I.S.C", p ? (q ? i : s) : c);
    show("B.S.k", p ? (q ? b : s) : 70000);
    System.out.println();
  }

  // The outer condition compares doubles, as in (d != x) ? ... : ...,
  // and the value is stored into a local of each kind's use.
  static void stored(boolean q) {
    int x = (d != n) ? (q ? 42650 : s) : s;
    long y = (d != n) ? (q ? c : s) : b;
    double z = (d == n) ? s : (q ? -40000 : b);
    int w = (d != n) ? ((s != 5126) ? 42650 : (int) s) : (int) s;
    System.out.println(x + " " + y + " " + z + " " + w);
  }

  public static void main(String[] args) {
    for (int r = 0; r < 4; r++) {
      shapes((r & 1) == 0, (r & 2) == 0);
      stored((r & 1) == 0);
    }
  }
}
