// Found by tools/randjava (seed 960009, --small, every option set): the
// negation of an assignment's value, s0[0] = !(s0[0] |= false), stored the
// assigned value itself; the negation asked of an assignment or compound
// assignment used as a value was dropped.
// natcomp: "seg1 0 91359" (java: "seg1 0 90398").
public class NegatedAssignmentValue {
  static long ck;

  static boolean[] s0 = new boolean[] {false, false, false};

  static boolean sf;

  boolean f;

  static void seg1() throws Exception {
    s0[(0 & 0x7fffffff) % s0.length] = (!(s0[(0 & 0x7fffffff) % s0.length] |= false));
  }

  static long state() {
    long h = 0;
    h = h * 31 + hbooleanA(s0);
    return h;
  }

  static long hbooleanA(boolean[] a) {
    long h = a.length;
    for (int i = 0; i < a.length; i++) h = h * 31 + (a[i] ? 1 : 2);
    return h;
  }

  static boolean t() {
    return true;
  }

  static String bits(boolean[] a) {
    StringBuffer sb = new StringBuffer();
    for (int i = 0; i < a.length; i++) sb.append(a[i] ? '1' : '0');
    return sb.toString();
  }

  // Every kind of assignment whose value is negated, its result stored in
  // an array element, a local, a field and tested by a branch.
  static void cases(boolean p, boolean q) {
    boolean[] b = new boolean[12];
    NegatedAssignmentValue o = new NegatedAssignmentValue();
    boolean r;
    b[0] = !(b[0] = q);
    b[1] = !(b[1] |= q);
    b[2] = !(b[2] &= p);
    b[3] = !(b[3] ^= p);
    b[4] = !(b[4] |= t());
    b[5] = !(b[0] = p);
    b[6] = !(sf = q);
    b[7] = !(o.f = p);
    b[8] = !(o.f ^= q);
    b[9] = !(r = q);
    b[10] = !(sf |= p);
    r = !(b[11] = p);
    boolean s = !(o.f &= q);
    int n = !(b[11] ^= p) ? 1 : 2;
    if (!(sf = q)) n += 10;
    System.out.println(p + " " + q + " " + bits(b) + " " + r + " " + s + " " + n + " " + sf + " " + o.f);
  }

  public static void main(String[] args) {
    try {
      seg1();
    } catch (Throwable t) {
    }
    System.out.println("seg1 " + ck + " " + state());
    cases(false, false);
    cases(false, true);
    cases(true, false);
    cases(true, true);
  }
}
