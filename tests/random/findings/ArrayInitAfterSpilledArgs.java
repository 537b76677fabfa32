// Arguments left on the operand stack under a new array's initialiser are
// saved into temporaries when a later argument needs one (here the widened
// int and a second initialised array): the saves came before the array's
// assignment in pc order and the translation failed on the unordered list.
public class ArrayInitAfterSpilledArgs {
  static String m2(boolean a, long b, byte[] c, String d) {
    return (a ? "t" : "f") + b + c.length + c[c.length - 1] + d;
  }

  static String m3(int p) {
    return m2(false, 0L, new byte[] {0, 0, 0, 1}, m2(true, p, new byte[] {(byte) p}, "x"));
  }

  static long m4(int p, long q) {
    long[] r = {q, p};
    return r[0] + r[1] + m2(p > 0, q + p, new byte[] {1, (byte) q}, m2(false, p, new byte[] {2}, "")).length();
  }

  public static void main(String[] args) {
    System.out.println(m3(7));
    System.out.println(m3(-3));
    System.out.println(m4(5, 11L));
  }
}
