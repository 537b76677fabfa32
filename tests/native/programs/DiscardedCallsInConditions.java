// Calls whose results are discarded inside a condition (ecj compiles
// (g() > 0) & false as the call, its comparison, a pop and the constant
// false) while values of the expression left of the condition wait on the
// stack: the element store's array and index, a field store's object, call
// arguments, long and double operands.  Java evaluates those first, once,
// and the discarded call after them; when one of them throws, the call
// does not run.  Conditions of &&, ||, ?: and nested ones, discarded longs
// and doubles (pop2), a local assigned in the discarded call's argument.
// A local left of the condition that the discarded call's argument
// increments or assigns (the stack holds the local's load from before
// the condition, and its record was loaded again since), also where the
// condition itself changes or tests it.  Compound assignments whose array
// and index, or object, are duplicated (dup, dup2) while a call in their
// right side is discarded, on int, long and double elements and fields,
// with the result kept as a value (dup_x1, dup_x2, dup2_x1, dup2_x2).
public class DiscardedCallsInConditions {
  static boolean[] ba = new boolean[3];
  static int[] ia = new int[3];
  static int[] nullArray;
  static long[] la = new long[3];
  static double[] da = new double[3];
  static int[][] table = new int[3][3];
  static int trace;
  static int zero;
  static String text = "";
  static DiscardedCallsInConditions none;
  static DiscardedCallsInConditions some = new DiscardedCallsInConditions();
  int v;
  long lv;
  double dv;

  DiscardedCallsInConditions() {
  }

  DiscardedCallsInConditions(int a, int b) {
    v = a * 10 + b;
  }

  static int step(int k) {
    trace = trace * 7 + k;
    return k;
  }

  static long wide(int k) {
    trace = trace * 7 + k;
    return k;
  }

  static double real(int k) {
    trace = trace * 7 + k;
    return k + 0.25;
  }

  static boolean c(int k) {
    return k != 0;
  }

  static boolean take(int k) {
    trace = trace * 7 + k;
    return true;
  }

  static DiscardedCallsInConditions object(int k) {
    trace = trace * 7 + k;
    return k > 0 ? some : none;
  }

  static int sum(int a, int b, int c) {
    trace = trace * 7 + 6;
    return a * 100 + b * 10 + c;
  }

  void add(int a, int b) {
    v += a * 10 + b;
  }

  static void run(int k) {
    int x = 1;
    switch (k) {
      case 0: ba[step(2) - 1] = (c(trace) && ((step(1) > 0) & false)) ? true : false; break;
      case 1: ia[step(2) - 1] = (c(trace + 1) && ((step(1) > 0) & false)) ? 1 : step(2) - 1; break;
      case 2: ba[step(1)] = c(0) || ((step(2) > 0) & false); break;
      case 3: ia[step(1)] = (c(trace - 1) || ((step(2) > 0) & false)) ? 4 : 5; break;
      case 4: ia[step(1)] = (c(trace) ? ((step(2) > 0) & false) : c(0)) ? 5 : 6; break;
      case 5: ia[step(1)] = (c(trace) && (c(0) || ((step(2) > 0) & false))) ? 5 : 6; break;
      case 6: ia[step(1)] = (c(trace) && (c(trace - 1) || (c(trace) && ((step(2) > 0) & false)))) ? 5 : 6; break;
      case 7: ia[1 / zero] = (c(1) && ((step(2) > 0) & false)) ? 1 : 2; break;
      case 8: nullArray[step(1)] = (c(trace) && ((step(2) > 0) & false)) ? 1 : 2; break;
      case 9: ia[step(1) + 5] = (c(trace) && ((step(2) > 0) & false)) ? 1 : 2; break;
      case 10: object(1).v = (c(trace) && ((step(2) > 0) & false)) ? 3 : 4; break;
      case 11: object(0).v = (c(trace) && ((step(2) > 0) & false)) ? 3 : 4; break;
      case 12: none.v = (c(1) && ((step(2) > 0) & false)) ? 3 : 4; break;
      case 13: ia[2] = sum(step(1), (c(trace) && ((step(2) > 0) & false)) ? 3 : 4, step(5)); break;
      case 14: object(1).add(step(2), (c(trace) && ((step(3) > 0) & false)) ? 3 : 4); break;
      case 15: object(0).add(step(2), (c(trace) && ((step(3) > 0) & false)) ? 3 : 4); break;
      case 16: la[step(1)] = wide(2) + ((c(trace) && ((step(3) > 0) & false)) ? 1L : 2L); break;
      case 17: da[step(1)] = real(2) * ((c(trace) && ((step(3) > 0) & false)) ? 1.5 : 2.5); break;
      case 18: ia[step(1)] = (c(trace) && ((wide(2) > 0L) & false)) ? 1 : 2; break;
      case 19: ia[step(1)] = (c(trace) && ((real(2) > 0.0) & false)) ? 1 : 2; break;
      case 20: la[step(1)] = (c(trace) && ((wide(2) & 0L) == 1L)) ? 1L : wide(3); break;
      case 21: ia[x] = (c(trace + 1) && (take(x = 0) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 22: ia[x + step(1)] = (c(trace) && (take(x = 0) & false)) ? 5 : 6 + x; break;
      case 23: ia[step(1)] = c(trace) ? ((step(2) > 0) & false) ? 1 : 2 : 3; break;
      case 24: text = "a" + step(1) + ((c(trace) && ((step(2) > 0) & false)) ? "x" : "y") + step(3); break;
      case 25: ia[step(1)] = (c(trace) && ((step(2) > 0) & false) || ((step(3) > 0) & false)) ? 5 : 6; break;
      case 26: table[step(1)][step(2)] = (c(trace) && ((step(3) > 0) & false)) ? 7 : 8; break;
      case 27: ia[step(1)] = (c(trace) && (((c(trace) ? step(2) : step(3)) > 0) & false)) ? 1 : 2; break;
      case 28: ia[step(1)] = (c(trace) ? c(0) : ((step(2) > 0) & false)) ? 5 : step(3); break;
      case 29: ia[step(1)] = (c(trace) && ((step(2) > 0) & false)) ? 1 : (c(trace) && ((step(3) > 0) & false)) ? 2 : 3;
        break;
      case 30: some.v = step(1) + ((c(trace) && ((step(2) > 0) & false)) ? 10 : 20); break;
      case 31: object(1).v = (c(trace) && ((none.v > 0) & false)) ? 1 : 2; break;
      case 32: some.v = new DiscardedCallsInConditions(step(1), (c(trace) && ((step(2) > 0) & false)) ? 3 : 4).v; break;
      case 33: ia[step(1)] = (c(trace) && ((step(2) > 0) & false)) ? 1 : ((step(3) > 0) & false) ? 2 : step(2); break;
      case 34: ia[x] = (c(trace + 1) && (take(x++) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 35: ia[x] = (c(trace + 1) && (take(++x) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 36: ia[x] = (c(trace + 1) && (take(x += 1) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 37: la[x] = (c(trace + 1) && (take(x--) & false)) ? 1L : 2L; trace = trace * 7 + x; break;
      case 38: ia[x] = (c(x++) && (take(x) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 39: ia[x] = (c(trace + 1) && (c(trace) ? (take(x++) & false) : c(0))) ? 5 : 6; trace = trace * 7 + x; break;
      case 40: ia[2] = sum(x, (c(trace + 1) && (take(x++) & false)) ? 3 : 4, x); break;
      case 41: ia[x] = (x != 0 && (take(x++) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 42: ia[x] = (c(x++) && x != 0 && (take(x++) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 43: ia[x] = (c(trace + 1) && (take(x++) & false)) ? 5 : 6 + x; break;
      case 44: ia[x] = (c(trace + 1) || (take(x = 2) & false)) ? 5 : 6; trace = trace * 7 + x; break;
      case 45: ia[x] += (c(trace + 1) && (take(x++) & false)) ? 7 : 8; trace = trace * 7 + x; break;
      case 46: ia[x++] += ((step(2) > 0) & false) ? 7 : 8; trace = trace * 7 + x; break;
      case 47: ia[step(1)] += ((step(2) > 0) & false) ? 7 : 8; break;
      case 48: la[step(1)] += ((step(2) > 0) & false) ? 7L : 8L; break;
      case 49: da[step(1)] += ((step(2) > 0) & false) ? 0.5 : 2.5; break;
      case 50: ia[step(1)] += step(2) + (((step(2) > 0) & false) ? 7 : 8); break;
      case 51: ia[step(1)] -= (c(trace) && (c(trace) ? ((step(2) > 0) & false) : c(0))) ? 7 : 8; break;
      case 52: table[step(1)][step(2)] += ((step(3) > 0) & false) ? 7 : 8; break;
      case 53: object(1).v += ((step(2) > 0) & false) ? 7 : 8; break;
      case 54: object(1).lv += ((step(2) > 0) & false) ? 7L : 8L; break;
      case 55: object(1).dv += ((step(2) > 0) & false) ? 0.5 : 2.5; break;
      case 56: object(0).v += ((step(2) > 0) & false) ? 7 : 8; break;
      case 57: nullArray[step(1)] += ((step(2) > 0) & false) ? 7 : 8; break;
      case 58: ia[step(1) + 5] += ((step(2) > 0) & false) ? 7 : 8; break;
      case 59: ia[0] = (object(1).v += ((step(2) > 0) & false) ? 7 : 8); break;
      case 60: ia[0] = (ia[step(1)] += ((step(2) > 0) & false) ? 7 : 8); break;
      case 61: la[0] = (object(1).lv += ((step(2) > 0) & false) ? 7L : 8L); break;
      case 62: la[0] = (la[step(1)] += ((step(2) > 0) & false) ? 7L : 8L); break;
      case 63: da[2] = (da[step(1)] *= (c(trace) && ((step(2) > 0) & false)) ? 0.5 : 2.5); break;
      case 64: ia[step(1)] = ia[step(2)] += (c(trace) && ((step(3) > 0) & false)) ? 7 : 8; break;
      default: break;
    }
  }

  public static void main(String[] args) {
    for (int k = 0; k <= 64; k++) {
      trace = 0;
      some.v = 0;
      some.lv = 5;
      some.dv = 1.5;
      ia[1] = k % 4 == 3 ? 40 : 0;
      la[1] = k % 4 == 3 ? 400 : 0;
      da[1] = k % 4 == 3 ? 4.5 : 0;
      try {
        run(k);
      } catch (Exception e) {
        System.out.println(k + " caught " + e.getClass().getName());
      }
      System.out.println(k + " " + trace + " " + ia[0] + " " + ia[1] + " " + ia[2] + " " + ba[0] + " " + ba[1] + " "
          + la[0] + " " + la[1] + " " + la[2] + " " + da[1] + " " + da[2] + " " + table[1][2] + " " + some.v + " "
          + some.lv + " " + some.dv + " " + text);
      ia[0] = 0;
      ia[1] = 0;
      ia[2] = 0;
      ba[0] = false;
      ba[1] = false;
      la[0] = 0;
      la[2] = 0;
      da[2] = 0;
      table[1][2] = 0;
    }
  }
}
