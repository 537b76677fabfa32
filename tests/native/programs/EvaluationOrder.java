// The order in which Java evaluates the operands of an expression, seen
// through the first exception that one of them throws: the arguments of a
// call left to right (also those without side effects, an element read or
// a division), then the receiver's null check at the call; for an element
// store the array, the index and the value, then the null check, the
// bounds check and (for arrays of objects) the store check; for a compound
// element or field assignment the element or field read before the right
// operand; for a division both operands before the check of the divisor;
// the sizes of a new array before any of them is checked; the elements of
// an array initialiser left to right; a cast's check before the operands
// right of it.  Each case is caught and prints the exception's class and a
// trace of the calls that ran; static and virtual, private, final and
// small (inlined) callees, operands in static fields and in locals.
class Init {
  static {
    EvaluationOrder.trace.append('I');
  }

  int v;

  Init(int v) {
    this.v = v;
  }
}

class Init2 {
  static {
    EvaluationOrder.trace.append('J');
  }

  int v;

  Init2(int v, int w) {
    this.v = v + w;
  }
}

class Init3 {
  static {
    EvaluationOrder.trace.append('K');
  }

  int v;

  Init3(int v, int w) {
    this.v = v + w;
  }
}

public class EvaluationOrder {
  static int[] a = new int[3];
  static int[] na;
  static long[] la = new long[3];
  static Object[] sa = new String[3];
  static int[][] aa = new int[2][2];
  static int z;
  static long lz;
  static int neg = -1;
  static Object num = new Integer(5);
  static EvaluationOrder p = new EvaluationOrder();
  static EvaluationOrder np;
  static StringBuffer trace = new StringBuffer();

  EvaluationOrder q;
  int f;
  long lf;

  static int t(int k) {
    trace.append(k);
    return k;
  }

  static int sm(int x, int y) {
    trace.append('s');
    return x + y;
  }

  static int sm3(int x, int y, int w) {
    trace.append('s');
    return x + y + w;
  }

  static int small(int x, int y) {
    return x - y;
  }

  static long lsm(long x, int y) {
    trace.append('l');
    return x + y;
  }

  static int ssm(String s, int y) {
    trace.append('c');
    return s.length() + y;
  }

  private int pm(int x, int y) {
    trace.append('p');
    return x * y + f;
  }

  final int fm(int x) {
    trace.append('f');
    return x + f;
  }

  int vm(int x, int y) {
    trace.append('v');
    return x + y + f;
  }

  EvaluationOrder() {
  }

  EvaluationOrder(int x, long y) {
    trace.append('n');
    f = x + (int) y;
  }

  int get() {
    return f;
  }

  static int run(int k) {
    int[] la3 = new int[3];
    int[] lnull = null;
    int lz0 = 0;
    EvaluationOrder lp = new EvaluationOrder();
    EvaluationOrder lnp = null;
    Object lnum = num;
    int r = 0;
    switch (k) {
      // Arguments of calls, left to right.
      case 0: r = sm(a[9], 1 / z); break;
      case 1: r = sm(1 / z, a[9]); break;
      case 2: r = sm(la3[9], 1 / lz0); break;
      case 3: r = sm(1 / lz0, la3[9]); break;
      case 4: r = sm(na[0], a[9]); break;
      case 5: r = sm(a[9], na[0]); break;
      case 6: r = sm3(t(1), a[9], 1 / z); break;
      case 7: r = sm3(a[9], t(2), 1 / z); break;
      case 8: r = sm3(1 / z, a[5], t(3)); break;
      case 9: r = small(a[9], 1 / z); break;
      case 10: r = small(1 / z, a[9]); break;
      case 11: r = small(la3[9], lnull[0]); break;
      case 12: r = small(lnull[0], la3[9]); break;
      case 13: r = p.pm(a[9], 1 / z); break;
      case 14: r = p.pm(1 / z, a[9]); break;
      case 15: r = p.vm(a[9], 1 / z); break;
      case 16: r = p.vm(1 / z, a[9]); break;
      case 17: r = lp.vm(la3[7], 1 / lz0); break;
      case 18: r = (int) lsm(la[9], 1 / z); break;
      case 19: r = (int) lsm(1L / lz, a[9]); break;
      case 20: r = ssm((String) num, 1 / z); break;
      case 21: r = ssm((String) lnum, a[9]); break;
      case 22: r = sm(1 / z, ((String) num).length()); break;
      case 23: r = sm(a[9], ((String) lnum).length()); break;
      // The receiver: its own evaluation, the arguments, then its null check.
      case 24: r = p.q.fm(1 / z); break;
      case 25: r = np.q.fm(1 / z); break;
      case 26: r = p.q.fm(a[9]); break;
      case 27: r = p.q.fm(t(4)); break;
      case 28: r = p.q.vm(1 / z, t(5)); break;
      case 29: r = p.q.vm(t(6), a[9]); break;
      case 30: r = np.vm(a[9], 1 / z); break;
      case 31: r = np.pm(1 / z, a[9]); break;
      case 32: r = lnp.fm(1 / lz0); break;
      case 33: r = lnp.vm(t(7), 1 / lz0); break;
      case 34: r = lnp.get() + a[9]; break;
      case 35: r = a[9] + lnp.get(); break;
      case 36: r = np.fm(t(8)) + 1 / z; break;
      // Element stores: array, index, value, then null, bounds, store checks.
      case 37: na[0] = 1 / z; break;
      case 38: na[a[9]] = 1; break;
      case 39: na[9] = t(1); break;
      case 40: a[9] = 1 / z; break;
      case 41: a[9] = t(2); break;
      case 42: lnull[0] = 1 / lz0; break;
      case 43: la3[9] = la3[8]; break;
      case 44: la3[3] = 1 / lz0; break;
      case 45: sa[9] = num; break;
      case 46: sa[0] = num; break;
      case 47: sa[t(3)] = num; break;
      case 48: sa[1] = (String) num; break;
      case 49: la[9] = 1L / lz; break;
      case 50: a[1 / z] = a[9]; break;
      case 51: a[t(1)] = a[t(2) + 7]; break;
      case 52: aa[a[9]][1 / z] = t(3); break;
      case 53: aa[1][a[9]] = 1 / z; break;
      case 54: aa[5][t(4)] = 1 / z; break;
      // Compound element assignments: the element is read first.
      case 55: na[0] += 1 / z; break;
      case 56: na[0] += t(1); break;
      case 57: a[9] += 1 / z; break;
      case 58: a[9] -= t(2); break;
      case 59: lnull[0] *= 1 / lz0; break;
      case 60: la3[9] |= 1 / lz0; break;
      case 61: la[9] += 1L / lz; break;
      case 62: a[1] /= z; break;
      case 63: a[t(3)] += a[9]; break;
      case 64: a[1 / z] += t(4); break;
      // Field stores and compound field assignments.
      case 65: np.f = 1 / z; break;
      case 66: np.f = a[9]; break;
      case 67: np.f = t(5); break;
      case 68: np.f += 1 / z; break;
      case 69: np.lf += 1L / lz; break;
      case 70: p.q.f = 1 / z; break;
      case 71: p.q.f += a[9]; break;
      case 72: lnp.f = 1 / lz0; break;
      case 73: lnp.f -= 1 / lz0; break;
      case 74: np.q.f = t(6); break;
      // Divisions: both operands, then the divisor's check.
      case 75: r = a[9] / z; break;
      case 76: r = la3[9] / lz0; break;
      case 77: r = na[0] % z; break;
      case 78: r = (int) (la[9] / lz); break;
      case 79: r = (int) (la[9] % lz); break;
      case 80: r = t(1) / (a[9] + z); break;
      case 81: r = t(2) / z + a[9]; break;
      case 82: r = a[9] + t(3) / z; break;
      case 83: r = (1 / z) / a[9]; break;
      case 84: r = ((String) num).length() / z; break;
      case 85: r = (int) (lsm(1, 0) / lz); break;
      // String concatenation: its parts left to right.
      case 86: r = ("x" + a[9] + 1 / z).length(); break;
      case 87: r = ("x" + 1 / z + a[9]).length(); break;
      case 88: r = ("x" + t(1) + na[0] + t(2)).length(); break;
      case 89: r = (t(3) + "x" + (String) num + 1 / z).length(); break;
      case 90: r = ("" + lnp.f + la3[9]).length(); break;
      // New arrays: every size evaluated, then the sizes checked.
      case 91: r = new int[neg][1 / z].length; break;
      case 92: r = new int[neg][a[9]].length; break;
      case 93: r = new int[1 / z][neg].length; break;
      case 94: r = new int[neg][neg - 1].length; break;
      case 95: r = new int[2][neg].length; break;
      case 96: r = new int[t(1)][t(2) - 9][t(3)].length; break;
      case 97: r = new long[a[9]][neg].length; break;
      case 98: r = new int[neg].length + 1 / z; break;
      case 99: r = new int[neg * t(4)][a[9]].length; break;
      case 100: r = new Object[neg][1 / lz0].length; break;
      // Array initialisers: elements left to right.
      case 101: r = new int[] {t(1), a[9], 1 / z}.length; break;
      case 102: r = new int[] {1 / z, t(2), a[9]}.length; break;
      case 103: r = new int[][] {{t(3)}, {a[9]}, new int[neg]}.length; break;
      case 104: r = new long[] {la3[1], 1 / lz0, la3[9]}.length; break;
      case 105: r = new Object[] {"a", (String) num, na}.length; break;
      case 106: r = new int[] {a[1], na[0], 1 / z}.length; break;
      // Casts before the operands right of them.
      case 107: r = ((String) num).length() + 1 / z; break;
      case 108: r = 1 / z + ((String) num).length(); break;
      case 109: r = ((String) lnum).length() + a[9]; break;
      case 110: r = a[9] + ((String) lnum).length(); break;
      case 111: r = sm(((Integer) num).intValue(), ((String) num).length()); break;
      case 112: r = ((String) num).length() + na[0]; break;
      case 113: a[((String) num).length()] = 1 / z; break;
      // Three arguments, constructors, the library's methods.
      case 114: r = sm3(a[9], na[0], 1 / z); break;
      case 115: r = sm3(a[1], 1 / z, na[0]); break;
      case 116: r = sm3(na[0], (String) num == null ? 1 : 2, a[9]); break;
      case 117: r = new EvaluationOrder(a[9], 1 / z).f; break;
      case 118: r = new EvaluationOrder(1 / lz0, la3[9]).f; break;
      case 119: r = Math.max(a[9], 1 / z); break;
      case 120: r = (int) Math.pow(la[9], 1 / z); break;
      case 121: r = (int) Math.atan2(1 / z, a[9]); break;
      case 122: System.arraycopy(a, a[9], a, 1 / z, 1); break;
      case 123: System.arraycopy(na, 0, a, 0, 1 / z); break;
      case 124: r = new StringBuffer("ab").insert(a[9], 1 / z).length(); break;
      case 125: r = ((String) num).indexOf((String) lnum, 1 / z); break;
      case 126: r = "abc".indexOf(na[0], a[9]); break;
      case 127: r = lp.vm(lp.pm(a[9], 1), 1 / z); break;
      case 128: r = lp.vm(1 / lz0, lp.pm(a[9], 1)); break;
      // In loops, where checks of invariant operands may move.
      case 129: for (int i = 0; i < 5; i++) r += t(i) + a[i + 1] / (2 - i); break;
      case 130: for (int i = 0; i < 5; i++) { t(i); r += 1 / z; } break;
      case 131: for (int i = 0; i < 5; i++) r += sm(a[i], 1 / (3 - i)); break;
      case 132: for (int i = 0; i < 4; i++) a[i] = t(i) / (2 - i); break;
      case 133: for (int i = 0; i < 3; i++) { t(i); r += lnull[i] + 1 / lz0; } break;
      case 134: for (int i = 0; i < 3; i++) r += sm(i, la3[i + 1]) + p.vm(1 / (1 - i), a[i + 2]); break;
      // A class is initialised by new before the constructor's arguments.
      case 135: r = new Init(a[9]).v; break;
      case 136: r = new Init2(a[1], 1 / z).v; break;
      case 137: r = new Init3(na[0], a[9]).v; break;
      default: r = -1; break;
    }
    return r;
  }

  public static void main(String[] args) {
    p.q = null;
    for (int k = 0; k <= 137; k++) {
      trace.setLength(0);
      String what;
      try {
        what = "= " + run(k);
      } catch (Exception e) {
        what = e.getClass().getName();
      }
      System.out.println(k + " " + what + " [" + trace + "] " + a[0] + " " + a[1] + " " + a[2] + " " + la[0] + " "
          + sa[0] + " " + sa[1] + " " + aa[1][0] + " " + aa[1][1]);
      a[0] = 0;
      a[1] = 0;
      a[2] = 0;
      la[0] = 0;
      sa[0] = null;
      sa[1] = null;
      aa[1][0] = 0;
      aa[1][1] = 0;
    }
  }
}
