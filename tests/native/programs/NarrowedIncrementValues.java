// x++ and x-- of byte, short and char locals used as values, where the
// stored value wraps round: the class file keeps such locals as ints and
// narrows what it stores back; the increment was taken for one of the
// int, and the narrowing was lost (a byte of -128 decremented held -129).
public class NarrowedIncrementValues {
  static int sink;

  static int use(int v) { sink += v; return v; }

  static String bytes() {
    byte b = (byte) -128;
    int old = (short) (b--);
    byte c = 127;
    int older = use(c++);
    return b + " " + old + " " + c + " " + older;
  }

  static String shorts() {
    short s = 32767;
    int old = use(s++);
    short t = -32768;
    switch ((short) (t--)) {
      default: break;
    }
    return s + " " + old + " " + t;
  }

  static String chars() {
    char c = 0;
    int old = use(c--);
    char d = 65535;
    long sum = d++ + 1L;
    return (int) c + " " + old + " " + (int) d + " " + sum;
  }

  static int inLoop() {
    byte b = 120;
    int n = 0;
    for (int i = 0; i < 20; i++) n += use(b++);
    return n * 1000 + b;
  }

  public static void main(String[] args) {
    System.out.println(bytes());
    System.out.println(shorts());
    System.out.println(chars());
    System.out.println(inLoop() + " " + sink);
  }
}
