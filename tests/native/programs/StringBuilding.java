// Strings built from every primitive type: concatenation of byte, short,
// char, int, long, float, double and boolean values (limits, zeros, signs,
// fractions), of null, objects and char arrays through String.valueOf,
// += in loops, constants folded by the compiler next to run-time values,
// char + int (a number) against "" + char (a text), nested concatenation
// inside concatenation, and the same values appended to a StringBuffer.
public class StringBuilding {
  static byte b = -128;
  static short s = 32767;
  static char c = 'Q';
  static int i = Integer.MIN_VALUE;
  static long l = Long.MIN_VALUE;
  static float f = 0.1f;
  static double d = 1.0 / 3;
  static boolean z = true;

  public String toString() {
    return "SB";
  }

  static String all(byte b, short s, char c, int i, long l, float f, double d, boolean z) {
    return b + "|" + s + "|" + c + "|" + i + "|" + l + "|" + f + "|" + d + "|" + z;
  }

  public static void main(String[] args) {
    System.out.println(b + " " + s + " " + c + " " + i + " " + l + " " + f + " " + d + " " + z);
    System.out.println(all((byte) 0, (short) 0, '\u0000', 0, 0L, 0f, 0.0, false).length() + " "
                       + all((byte) -1, (short) -1, 'a', -1, -1L, -0f, -0.0, true));
    System.out.println(all(Byte.MAX_VALUE, Short.MIN_VALUE, '\u00e9', Integer.MAX_VALUE, Long.MAX_VALUE,
                           Float.MAX_VALUE, Double.MIN_VALUE, false));
    System.out.println(all((byte) 7, (short) 300, 'Z', 1000000, 1L << 40, 1.5e-7f, 12345.678, true));
    float[] fs = {1f / 3, 2f / 3, 100f, 1e7f, 1.0e-3f, 0.3f + 0.6f, 16777217f, 3.4e38f * 10, -1f / 0 * 0};
    double[] ds = {0.1 + 0.2, 1e7, 1e-3, 123456789.0, 1e21, 1e-5, 2.0 / 3, 100, -1.0 / 0};
    StringBuffer line = new StringBuffer();
    for (int k = 0; k < fs.length; k++) line.append(fs[k]).append(' ').append(ds[k]).append(' ');
    System.out.println(line);
    String acc = "";
    for (int k = 0; k < 6; k++) acc += k + (k % 2 == 0 ? "," : ";");
    acc += 'x';
    acc += 1.5f;
    acc += 2L;
    acc += (char) 65;
    acc += (byte) -3;
    acc += null;
    acc += true;
    System.out.println(acc);
    final int five = 5;
    final String name = "const";
    System.out.println(name + five + 1 + 2 + " " + (1 + 2 + name) + " " + (five + five + "x" + five + five) + " "
                       + ('a' + 1) + " " + (char) ('a' + 1) + " " + ("" + 'a' + 1) + " " + ('a' + 'b') + " "
                       + ("" + 'a' + 'b') + " " + (c + 1) + " " + (c + "" + 1) + " " + 1.0f + " " + 1.0 + " " + 100L
                       + " " + (byte) 0x80 + " " + (short) 0x8001);
    Object o = null;
    String sn = null;
    char[] letters = {'h', 'e', 'y'};
    System.out.println("nulls " + o + " " + sn + " " + String.valueOf(letters) + " " + new StringBuilding() + " "
                       + new Integer(-5) + " " + new Long(7) + " " + new Character('c') + " " + new Boolean(false) + " "
                       + new Double(2.5) + " " + new Float(0.1f));
    String inner = "in(" + b + "," + ("x" + (s + 1)) + ")";
    String nested = "[" + inner + "|" + (inner + inner).length() + "|" + ("a" + ("b" + ("c" + ("d" + z)))) + "]";
    System.out.println(nested);
    StringBuffer sb = new StringBuffer();
    sb.append(b).append(' ').append(s).append(' ').append(c).append(' ').append(i).append(' ').append(l).append(' ')
        .append(f).append(' ').append(d).append(' ').append(z).append(' ').append((Object) null).append(' ')
        .append(letters).append(' ').append(1e100).append(' ').append(-0.0f).append(' ').append((short) -1);
    System.out.println(sb);
    System.out.println(sb.toString().equals(b + " " + s + " " + c + " " + i + " " + l + " " + f + " " + d + " " + z
                                            + " null hey 1.0E100 -0.0 -1"));
    System.out.print(b);
    System.out.print(' ');
    System.out.print(s);
    System.out.print(' ');
    System.out.print(l);
    System.out.print(' ');
    System.out.print(f);
    System.out.print(' ');
    System.out.print(d);
    System.out.print(' ');
    System.out.print(z);
    System.out.print(' ');
    System.out.print(letters);
    System.out.print(' ');
    System.out.print((Object) "obj");
    System.out.println();
    System.out.println(f);
    System.out.println(c);
    System.out.println(letters);
    System.out.println(i);
    System.out.println(l);
    System.out.println(z);
    System.out.println(3.0f * f);
    long big = 1;
    StringBuffer powers = new StringBuffer();
    for (int k = 0; k < 64; k += 9) {
      powers.append(big << k).append(',').append((int) (big << k)).append(',').append((short) (big << k)).append(',')
          .append((float) (big << k)).append(';');
    }
    System.out.println(powers);
  }
}
