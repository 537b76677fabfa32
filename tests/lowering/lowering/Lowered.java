package lowering;

// What the lowering passes lower, in Java 1.4-era code: counted loops,
// switches, 8-byte comparisons and logic, integer abs and odd tests, objects
// and arrays (of a class with a static initialiser too), fields.
public class Lowered {
  static int counter;
  int value;

  static class Cell {
    static int made = Lowered.counter++;
    int x;
  }

  static int sum(int[] a) {
    int s = 0;
    for (int i = 0; i < a.length; i++) s += a[i] * 12;
    return s;
  }

  static int countDown(int n) {
    int s = 0;
    for (int i = n; i >= 0; i -= 3) s = s * 31 + i;
    return s;
  }

  static int upTo(int n) {
    int s = 0;
    for (int i = 0; i <= 1000; i++) s += i ^ n;
    return s;
  }

  static int dense(int x) {
    switch (x) {
      case 0: return 10;
      case 1: return 11;
      case 2: return 12;
      case 3: return 13;
      case 5: return 15;
      default: return -1;
    }
  }

  static int sparse(int x) {
    switch (x) {
      case -100000: return 1;
      case 7: return 2;
      case 1000: return 3;
      case 1001: return 4;
      case Integer.MAX_VALUE: return 5;
      default: return 0;
    }
  }

  static boolean longs(long a, long b) {
    return a <= b && (a ^ b) != (a & b | 3L);
  }

  static int absOdd(int x) {
    return (x & 1) != 0 ? Math.abs(x) : -x;
  }

  static Lowered make(int n) {
    Lowered l = new Lowered();
    l.value = n;
    int[] few = new int[2];
    int[] many = new int[n];
    Cell c = new Cell();
    Cell[] cells = new Cell[3];
    c.x = few.length + many.length + cells.length;
    l.value += c.x;
    return l;
  }
}
