// Loops for the loop optimiser's tests: invariants, products of the loop
// variable, a division behind an exit test or at the head of the body, and
// a store whose value only matters after the loop.  main prints
// "<method> <a> <b> <n> <result> <calls>", the result "x" when the loop
// threw ArithmeticException; calls counts the iterations that reached the
// counting statement.
public class LoopOptRows {
  static int calls;

  static int hoist(int a, int b, int n) {
    int s = 0, i = 0;
    while (i < n) { s = s + ((a * b + 7) ^ i); i++; }
    return s;
  }
  static int reduce12(int a, int b, int n) {
    int s = 0, i = 0;
    while (i < n) { s = s + i * 12 + i * b; i++; }
    return s;
  }
  static int reduce4(int a, int b, int n) {
    int s = 0, i = 0;
    while (i < n) { s = s + i * 4; i++; }
    return s;
  }
  static int square(int a, int b, int n) {
    int s = 0, i = 0;
    while (i < n) { s = s + i * i; i++; }
    return s;
  }
  static int guarded(int a, int b, int n) {
    int s = 0, i = 0;
    while (i < n) { if (b == 0) break; s = s + a / b; i++; }
    return s;
  }
  static int ordered(int a, int b, int n) {
    int s = 0, i = 0;
    do { calls++; s = s + a / b; i++; } while (i < n);
    return s;
  }
  static int first(int a, int b, int n) {
    int s = 0, i = 0;
    do { s = s + a / b; calls++; i++; } while (i < n);
    return s;
  }
  static int sink(int a, int b, int n) {
    int[] cell = new int[1];
    int i = 0;
    do { cell[0] = i * 3 + a; i++; } while (i < n);
    return cell[0];
  }

  static int run(String name, int a, int b, int n) {
    if (name.equals("hoist")) return hoist(a, b, n);
    if (name.equals("reduce12")) return reduce12(a, b, n);
    if (name.equals("reduce4")) return reduce4(a, b, n);
    if (name.equals("square")) return square(a, b, n);
    if (name.equals("guarded")) return guarded(a, b, n);
    if (name.equals("ordered")) return ordered(a, b, n);
    if (name.equals("first")) return first(a, b, n);
    if (name.equals("sink")) return sink(a, b, n);
    throw new IllegalArgumentException(name);
  }

  public static void main(String[] args) {
    String[] names = {"hoist", "reduce12", "reduce4", "square", "guarded", "ordered", "first", "sink"};
    int[] values = {0, 1, 3, -7, 100, Integer.MAX_VALUE, Integer.MIN_VALUE};
    int[] counts = {0, 1, 2, 5, 17};
    for (int m = 0; m < names.length; m++)
      for (int i = 0; i < values.length; i++)
        for (int j = 0; j < values.length; j++)
          for (int k = 0; k < counts.length; k++) {
            calls = 0;
            String result;
            try {
              result = "" + run(names[m], values[i], values[j], counts[k]);
            } catch (ArithmeticException e) {
              result = "x";
            }
            System.out.println(names[m] + " " + values[i] + " " + values[j] + " " + counts[k] + " " + result + " " + calls);
          }
  }
}
