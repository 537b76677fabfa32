// 64-bit values put together from two words computed apart: a logical
// operation of a constant with an int widened to long splits into a high
// word (from the int's sign) and a low word, each computed in a register,
// one of them possibly stored to its home and still held in the register.
// The words must each come from where their value is, whatever the other
// word's computation overwrote: returned, stored, passed on and compared.
public class LongWordsFromCopies {
  static int seed = 17;
  static long sink;
  long field;

  static int next() {
    seed = seed * 1103515245 + 12345;
    return seed >> 7;
  }

  static int zero() {
    return 0;
  }

  static long andWide() {
    return 7243877891L & ((long) (zero() - ((byte) 1)));
  }

  static long orWide(int k) {
    return 0x1234567800000000L | (long) (next() - k);
  }

  static long xorWide(int k) {
    return -7243877891L ^ (long) (k - next());
  }

  static long andThenUse(int k) {
    long v = 0x7FFFFFFF0000FFFFL & (long) (next() + k);
    return v + (v >>> 33);
  }

  static long mixed(int a, short b) {
    return (0xFFFFFFFF00000000L & (long) a) | (0x00000000FFFFFFFFL & (long) (b - a));
  }

  static void store(LongWordsFromCopies o, int k) {
    o.field = 0x5555555555555555L & (long) (next() ^ k);
    sink = 0xAAAAAAAA00000000L ^ (long) (k - 3);
  }

  static long take(long a, int b, long c) {
    return a * 31 + b + c;
  }

  static long passOn(int k) {
    return take(0xF0F0F0F0F0F0F0F0L & (long) (next() - k), k, 0x0F0F0F0F0F0F0F0FL | (long) (k * 3));
  }

  static boolean compare(int k) {
    return (0x100000000L & (long) (zero() - k)) != 0;
  }

  public static void main(String[] args) {
    long h = 0;
    LongWordsFromCopies o = new LongWordsFromCopies();
    int[] ks = {0, 1, -1, 7, Integer.MIN_VALUE, Integer.MAX_VALUE, 12345, -99999};
    System.out.println(andWide());
    for (int i = 0; i < ks.length; i++) {
      int k = ks[i];
      long a = orWide(k), b = xorWide(k), c = andThenUse(k), d = mixed(k, (short) (k >> 3));
      store(o, k);
      long e = passOn(k);
      boolean f = compare(k);
      System.out.println(a + " " + b + " " + c + " " + d + " " + o.field + " " + sink + " " + e + " " + f);
      h = h * 31 + a + b + c + d + o.field + sink + e + (f ? 1 : 0);
    }
    System.out.println(h);
  }
}
