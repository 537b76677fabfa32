// Locals that an exception handler reads, changed in a loop inside the try
// whose body can throw: the handler must see the value the local had when
// the exception was thrown, also when the loop runs a copy without index
// checks (the elements are still checked for null: their length, a call
// on them) and when the local lives in a register in the loop.
public class HandlerLocals {
  final int v;

  HandlerLocals(int v) {
    this.v = v;
  }

  final int twice() {
    return 2 * v;
  }

  static final int tag() {
    return 5;
  }

  final int tagged() {
    return tag();
  }

  static int lengths(int[][] m) {
    int s = 0;
    try {
      for (int i = 0; i < m.length; i++) s += m[i].length;
      return s;
    } catch (NullPointerException e) {
      return -s - 1;
    }
  }

  static long longLengths(int[][] m) {
    long s = 0;
    try {
      for (int i = 0; i < 3; i++) s += m[i].length;
      return s;
    } catch (NullPointerException e) {
      return -s - 1;
    }
  }

  // The index of the row that failed, counted in the loop.
  static int rowsDone(int[][] m) {
    int done = 0;
    try {
      for (int i = 0; i < m.length; i++) {
        int[] row = m[i];
        for (int j = 0; j < m[i].length; j++) row[j] = i + j;
        done++;
      }
    } catch (NullPointerException e) {
      return -done;
    }
    return done;
  }

  // Elements of an array of objects as receivers of final methods, which
  // are bound without a dispatch that would touch the object.
  static int receivers(HandlerLocals[] r) {
    int s = 0;
    try {
      for (int i = 0; i < r.length; i++) s += r[i].twice();
      return s;
    } catch (NullPointerException e) {
      return -s - 1;
    }
  }

  static int receiversUntouched(HandlerLocals[] r) {
    int s = 0;
    try {
      for (int i = 0; i < r.length; i++) s += r[i].tagged();
      return s;
    } catch (NullPointerException e) {
      return -s - 1;
    }
  }

  // Two locals changed in one loop; the handler reads both.
  static String pair(int[][] m) {
    int count = 0;
    long sum = 0;
    try {
      for (int i = 0; i < m.length; i++) {
        sum += m[i].length * 10L;
        count++;
      }
    } catch (NullPointerException e) {
      return "caught " + count + " " + sum;
    }
    return "done " + count + " " + sum;
  }

  public static void main(String[] args) {
    int[][] holes = {new int[2], null, new int[3]};
    int[][] full = {new int[2], new int[4], new int[3]};
    int[][] late = {new int[1], new int[1], new int[1], new int[1], null};
    int[][] first = {null, new int[5]};
    System.out.println(lengths(holes) + " " + lengths(full) + " " + lengths(late) + " " + lengths(first));
    System.out.println(longLengths(holes) + " " + longLengths(full));
    System.out.println(rowsDone(holes) + " " + rowsDone(full) + " " + rowsDone(late));
    HandlerLocals[] r = {new HandlerLocals(3), new HandlerLocals(4), null, new HandlerLocals(6)};
    HandlerLocals[] all = {new HandlerLocals(1), new HandlerLocals(2)};
    System.out.println(receivers(r) + " " + receivers(all));
    System.out.println(receiversUntouched(r) + " " + receiversUntouched(all));
    System.out.println(pair(holes) + "; " + pair(full) + "; " + pair(late));
  }
}
