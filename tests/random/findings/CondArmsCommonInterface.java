// Found by tools/randjava (seeds 1, 12): an interface call on a
// conditional whose arms are two classes that have no common superclass
// but Object and implement the interface (ecj emits no checkcast).  The
// conditional took the interface as its type while its arms stayed class
// references.
// natcomp: internal failure, ASSERT(FALSE,15) at line 89 of
// ControlGraph_verify.cpp (an interface reference made of a class reference).
public class CondArmsCommonInterface implements I0 {
  static boolean s1;
  static int k;

  public Object im0() {
    return "main";
  }

  static Object call(boolean b) {
    return (b ? ((I0) new C0()) : ((I0) new CondArmsCommonInterface())).im0();
  }

  static I0 pick(int i) {
    return i > 0 ? (I0) new C0() : (I0) new CondArmsCommonInterface();
  }

  public static void main(String[] args) {
    System.out.println(call(true) + " " + call(false));
    for (int i = -1; i <= 1; i++) {
      I0 x = pick(i);
      System.out.println(x.im0() + " " + (x instanceof C0));
    }
  }
}

interface I0 {
  Object im0();
}

class C0 implements I0 {
  public Object im0() {
    return "c0";
  }
}
