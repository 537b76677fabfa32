// Found by tools/randjava (seed 102, --small, every option set): throw null
// threw an Error, not a NullPointerException.
// natcomp: "seg1 9" (java: "seg1 8").
public class ThrowNullCaught {
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static int code(Throwable t) {
    if (t instanceof Exception) return 8;
    return 9;
  }

  public static void main(String[] args) {
    try {
      new C0().im0();
    } catch (Throwable t) {
      mix(code(t));
    }
    System.out.println("seg1 " + ck);
  }
}

class C0 {
  int vm0() {
    if (((0 & 7) == 0)) throw null;
    return 0;
  }

  public StringBuffer im0() {
    ThrowNullCaught.mix(((long) new C0().vm0()));
    return null;
  }
}
