// A remainder by 1 is 0, but its left operand still runs: the calls,
// assignments and increments in it, and the exceptions it throws.
public class RemainderByOne {
  static int calls;
  static long lcalls;
  static int[] ints = {5, 6, 7};
  static RemainderByOne none;
  int field = 3;

  static int next() { return ++calls; }

  static long nextLong() {
    lcalls += 10;
    return lcalls;
  }

  static int remInt(int z) {
    int r = 0;
    try {
      r = (10 / z) % 1;
    } catch (ArithmeticException e) {
      r = -1;
    }
    return r;
  }

  static int remIndex(int i) {
    try {
      return ints[i] % 1;
    } catch (ArrayIndexOutOfBoundsException e) {
      return -2;
    }
  }

  static int remNull() {
    try {
      return none.field % 1;
    } catch (NullPointerException e) {
      return -3;
    }
  }

  public static void main(String[] args) {
    int x = 4;
    long y = 9;
    long t = next() % 1L;
    int i = next() % 1;
    t += nextLong() % 1L;
    i += (x++) % 1;
    t += (--y) % 1L;
    i += (x += 3) % 1;
    t += ((long) next() * 2) % 1;
    StringBuffer b = new StringBuffer();
    b.append(calls).append(' ').append(lcalls).append(' ').append(x).append(' ').append(y);
    b.append(' ').append(t).append(' ').append(i);
    b.append(' ').append(remInt(0)).append(' ').append(remInt(3));
    b.append(' ').append(remIndex(3)).append(' ').append(remIndex(1)).append(' ').append(remNull());
    System.out.println(b.toString());
  }
}
