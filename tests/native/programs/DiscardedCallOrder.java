// Calls whose results are discarded inside an expression (ecj compiles
// g() & false as the call, a pop and the constant false): the call must
// run after the operands left of it were evaluated, and not at all when
// one of those throws first.  Element stores whose array or index throws,
// locals assigned inside the discarded call's arguments, long results
// discarded, string concatenations, constructors of inner classes, and a
// discarded read of a null object's field in an arm of a conditional,
// which throws.
public class DiscardedCallOrder {
  static Object[][] table = null;
  static int[] ia = new int[3];
  static boolean[] ba = new boolean[3];
  static long[] la = new long[3];
  static int trace;
  static int zero;
  static DiscardedCallOrder none;
  static DiscardedCallOrder some = new DiscardedCallOrder();
  boolean flag;

  class Inner {
    int v;

    Inner(int v) {
      this.v = v;
    }
  }

  static boolean f() {
    trace = trace * 7 + 1;
    return true;
  }

  static int g() {
    trace = trace * 7 + 2;
    return 1;
  }

  static long h() {
    trace = trace * 7 + 3;
    return 1L;
  }

  static boolean take(int v) {
    trace = trace * 7 + v;
    return true;
  }

  static boolean c(int k) {
    return k != 0;
  }

  static void run(int k) {
    int x = 1;
    int y = 2;
    switch (k) {
      case 0: table[0 % table.length][1] = new StringBuffer().append(f() & false); break;
      case 1: ia[1 / zero] = (f() & false) ? 1 : 2; break;
      case 2: trace += (none.flag & false) ? 1 : 2; break;
      case 3: ia[g()] = (none.flag & false) ? 1 : 2; break;
      case 4: trace = g() + ((f() & false) ? 3 : 4); break;
      case 5: ia[1 / zero] = ((h() * 0L) == 0L) ? 1 : 2; break;
      case 6: ia[g() / zero] = (f() & false) ? 1 : 2; break;
      case 7: ia[g()] = (f() & false) ? ia[g() + 5] : 2; break;
      case 8: ia[1 / zero] = (some.flag & false) ? 1 : 2; break;
      case 9: ba[g()] = (f() ^ f()) & false; break;
      case 10: ba[table.length] = (f() & false) | (f() & false); break;
      case 11: trace += ("a" + g() + (f() & false) + g()).length(); break;
      case 12: ia[x] = (take(x = 0) & false) ? 5 : 6; break;
      case 13: ia[x] = (take(x++) & false) ? 5 : 6; trace = trace * 7 + x; break;
      case 14: ia[y] = x + ((take(y = x + 1) & false) ? 5 : 6) + y; break;
      case 15: la[g() + 1] = (h() & 0L) + h(); break;
      case 16: la[(int) (h() & 0L) + g()] = h() | (h() & 0L); break;
      case 17: ia[g()] = (f() & false) ? 1 : g(); break;
      case 18: ia[g()] = (c(trace + 1) && f()) ? 1 : 2; break;
      case 19: ia[2] = some.new Inner((f() & false) ? 3 : 4).v + g(); break;
      case 20: ia[2] = none.new Inner((f() & false) ? 3 : 4).v; break;
      case 21: trace = c(1) ? ((none.flag & false) ? 1 : 2) : 3; break;
      case 22: ia[g()] = c(trace) ? (none.flag & false) ? 1 : 2 : 3; break;
      case 23: ia[g()] = c(trace) ? (some.flag & false) ? 1 : 2 : 3; break;
      default: break;
    }
  }

  public static void main(String[] args) {
    for (int k = 0; k <= 23; k++) {
      trace = 0;
      try {
        run(k);
      } catch (Exception e) {
        System.out.println(k + " caught " + e.getClass().getName());
      }
      System.out.println(k + " " + trace + " " + ia[0] + " " + ia[1] + " " + ia[2] + " " + ba[0] + " " + ba[1] + " "
          + la[0] + " " + la[1] + " " + la[2]);
      ia[0] = 0;
      ia[1] = 0;
      ia[2] = 0;
      la[1] = 0;
      la[2] = 0;
    }
  }
}
