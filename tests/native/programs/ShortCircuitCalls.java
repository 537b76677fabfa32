// Short-circuit expressions whose operands are calls, several in one
// method: the values and the order of the calls (logged) must be java's.
// The calls destroy the scratch registers, so every partial result kept
// across one of them must survive it.
public class ShortCircuitCalls {
  static int calls;
  static StringBuffer log = new StringBuffer();

  static boolean t() {
    calls++;
    log.append('T');
    return true;
  }

  static boolean f() {
    calls++;
    log.append('F');
    return false;
  }

  static boolean v(boolean x, int tag) {
    calls++;
    log.append(tag);
    return x;
  }

  static String flush() {
    String s = log.toString();
    log = new StringBuffer();
    return s;
  }

  // Five expressions in one method, the last after four others.
  static void fixed() {
    boolean a = (t() || f()) && (f() || t());
    boolean b = (f() && t()) || (t() && t());
    boolean c = !(t() && f()) && (f() || !f());
    boolean d = (f() || f()) || (t() && !t());
    boolean e = (t() || t()) && (f() || f());
    System.out.println(a + " " + b + " " + c + " " + d + " " + e + " " + flush() + " " + calls);
    boolean g = !(f() || f()) && !(t() && f()) || (f() && t());
    boolean h = (t() && (f() || (t() && !f()))) || f();
    int k = ((t() || f()) ? 1 : 0) + ((f() && t()) ? 2 : 0) + (!(f() || f()) ? 4 : 0) + ((t() && t()) ? 8 : 0);
    System.out.println(g + " " + h + " " + k + " " + flush() + " " + calls);
  }

  // Every combination of four operands in the usual shapes.
  static void combinations() {
    for (int m = 0; m < 16; m++) {
      boolean p = (m & 1) != 0, q = (m & 2) != 0, r = (m & 4) != 0, s = (m & 8) != 0;
      boolean x1 = (v(p, 1) || v(q, 2)) && (v(r, 3) || v(s, 4));
      boolean x2 = (v(p, 1) && v(q, 2)) || (v(r, 3) && v(s, 4));
      boolean x3 = !(v(p, 1) || v(q, 2)) && !(v(r, 3) && v(s, 4));
      boolean x4 = (!v(p, 1) && v(q, 2)) || (v(r, 3) && !v(s, 4));
      boolean x5 = !((v(p, 1) || !v(q, 2)) && (!v(r, 3) || v(s, 4)));
      boolean x6 = v(p, 1) ? v(q, 2) || v(r, 3) : v(s, 4) && !v(q, 2);
      int bits = (x1 ? 1 : 0) | (x2 ? 2 : 0) | (x3 ? 4 : 0) | (x4 ? 8 : 0) | (x5 ? 16 : 0) | (x6 ? 32 : 0);
      System.out.println(m + " " + x1 + " " + x2 + " " + x3 + " " + x4 + " " + x5 + " " + x6 + " " + bits + " "
          + flush());
    }
  }

  // Conditions of branches and loops made of calls, with values kept.
  static int branches(int n) {
    int hits = 0, misses = 0, total = 0;
    for (int i = 0; i < n; i++) {
      boolean odd = (i & 1) != 0, big = i > n / 2;
      if ((v(odd, 5) || v(big, 6)) && !(v(big, 7) && v(odd, 8))) hits += i;
      else misses += i;
      while (v(total < i * 3, 9) && (v(odd, 1) || v(!big, 2))) total += 2;
      total++;
    }
    System.out.println(hits + " " + misses + " " + total + " " + flush());
    return hits * 10000 + misses * 100 + total;
  }

  public static void main(String[] args) {
    fixed();
    combinations();
    System.out.println(branches(7));
    System.out.println(branches(10) + " " + calls);
  }
}
