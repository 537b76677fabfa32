// A call whose result is discarded inside a condition (ecj compiles
// (step(1) > 0) & false as the call, its comparison, a pop and the
// constant false) with values of the expression left of the condition:
// java evaluates the element store's array and index before the condition
// and its calls.
public class DiscardedCallInCondition {
  static boolean[] ba = new boolean[3];
  static int[] ia = new int[3];
  static int trace;

  static int step(int v) {
    trace = trace * 7 + v;
    return v;
  }

  public static void main(String[] args) {
    ba[step(2) - 1] = (trace != 0 && ((step(1) > 0) & false)) ? true : false;
    int a = trace;
    trace = 0;
    ia[step(2) - 1] = (trace + 1 != 0 && ((step(1) > 0) & false)) ? 1 : step(2) - 1;
    System.out.println(a + " " + trace + " " + ia[1]);
  }
}
