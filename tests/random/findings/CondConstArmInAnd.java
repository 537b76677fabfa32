// Found by tools/randjava (seed 125, --small, every option set): a boolean
// value (c ? (d ? false : false) : e) && f, whose goto to the false arm
// carries no value of its own (the false arm pushes it where it lands).
// natcomp: internal failure, ASSERT(FALSE,100) at line 48 of ControlFlow_index.cpp.
public class CondConstArmInAnd {
  static int n;

  static void mixz(boolean b) {
    n = n * 2 + (b ? 1 : 0);
  }

  static byte s4 = ((byte) 0);

  static void m1() {
    for (int i1 = -1; i1 <= 4; i1++) {
      mixz((((s4 != ((byte) 0)) ? ((i1 < 0) ? false : false) : (((short) 0) >= ((short) 0))) && (s4 < ((byte) 1))));
      s4 = (byte) (s4 + i1);
    }
  }

  public static void main(String[] args) {
    m1();
    System.out.println(n);
  }
}
