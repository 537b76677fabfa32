// Compound shifts and arithmetic on byte, short and char fields, locals and
// array elements: the value widens with its type's sign, the result narrows.
public class NarrowFieldShifts {
  static short ss;
  static byte sb;
  static char sc;
  short is;
  byte ib;
  char ic;

  static void statics() {
    ss = (short) 0x8000;
    ss >>>= 4;
    System.out.print(ss + " ");
    ss = (short) 0x8000;
    ss >>= 4;
    System.out.print(ss + " ");
    ss = (short) 0x8000;
    ss <<= 1;
    System.out.print(ss + " ");
    ss = (short) 0x7fff;
    ss += 1;
    System.out.print(ss + " ");
    sb = (byte) 0x80;
    sb >>>= 1;
    System.out.print(sb + " ");
    sb = (byte) 0x80;
    sb >>>= 25;
    System.out.print(sb + " ");
    sb = (byte) -1;
    sb >>>= 28;
    System.out.print(sb + " ");
    sb = 64;
    sb <<= 1;
    System.out.print(sb + " ");
    sc = (char) 0x8000;
    sc >>>= 4;
    System.out.print((int) sc + " ");
    sc = (char) 0xffff;
    sc >>= 8;
    System.out.print((int) sc + " ");
    sc = (char) 0xffff;
    sc <<= 4;
    System.out.print((int) sc + " ");
    sc = 'a';
    sc -= 98;
    System.out.println((int) sc);
  }

  void fields() {
    is = (short) 0x8000;
    is >>>= 4;
    ib = (byte) 0x80;
    ib >>>= 3;
    ic = (char) 0x8001;
    ic >>>= 1;
    System.out.print(is + " " + ib + " " + (int) ic + " ");
    is = -1;
    is >>>= 16;
    ib = -2;
    ib >>= 1;
    ic = 0;
    ic--;
    System.out.println(is + " " + ib + " " + (int) ic);
  }

  static void locals() {
    short s = (short) 0x8000;
    s >>>= 4;
    byte b = (byte) 0x80;
    b >>>= 4;
    char c = (char) 0x8000;
    c >>>= 4;
    short s2 = (short) 0xc000;
    s2 >>= 14;
    byte b2 = (byte) 0xf0;
    b2 ^= 0x0f;
    System.out.println(s + " " + b + " " + (int) c + " " + s2 + " " + b2);
  }

  static void byCount(int n) {
    short[] sa = {(short) 0x8000, -1, 0x1234};
    byte[] ba = {(byte) 0x80, -1, 0x12};
    char[] ca = {(char) 0x8000, (char) 0xffff, 0x1234};
    StringBuffer sbuf = new StringBuffer();
    for (int i = 0; i < 3; i++) {
      ss = sa[i];
      ss >>>= n;
      sb = ba[i];
      sb >>>= n;
      sc = ca[i];
      sc >>>= n;
      sa[i] >>= n;
      ba[i] <<= n;
      ca[i] >>= n;
      sbuf.append(ss).append(' ').append(sb).append(' ').append((int) sc).append(' ');
      sbuf.append(sa[i]).append(' ').append(ba[i]).append(' ').append((int) ca[i]).append(' ');
    }
    System.out.println("by " + n + ": " + sbuf);
  }

  public static void main(String[] args) {
    statics();
    new NarrowFieldShifts().fields();
    locals();
    int[] counts = {0, 1, 4, 7, 8, 15, 16, 17, 31, 32, 33, -1};
    for (int i = 0; i < counts.length; i++) byCount(counts[i]);
  }
}
