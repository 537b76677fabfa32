// Integers computed, converted to double and scaled by a power of two
// constant (a factor or a divisor): exact while the result stays in the
// double range, an infinity beyond it.  Each result is used again at
// once (a product by 1, 0.5 or 1.5, a difference with itself), so a value
// kept wider than the double shows.
public class ScaledIntegers {
  static double[] factors = {1.0, 0.5, 1.5};
  static int[] ints = {0, 1, -1, 3, 255, -32768, 0x12345679, 0x40000000, Integer.MAX_VALUE, Integer.MIN_VALUE};

  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  static double byInt(int i, int z, double m) { return (i ^ z) * 16777216.0 * m; }
  static double byIntReciprocal(int i, int z, double m) { return (i ^ z) / 16777216.0 * m; }
  static double least(int i, int z, double m) { return (i ^ z) * 4.9e-324 * m; }
  static double leastNormal(int i, int z, double m) { return (i ^ z) * 2.2250738585072014e-308 * m; }
  static double belowNormal(int i, int z, double m) { return (i ^ z) / 8.98846567431158e+307 * m; }
  static double highest(int i, int z, double m) { return (i ^ z) * 4.185580496821357e+298 * m; }
  static double beyond(int i, int z, double m) { return (i ^ z) * 8.371160993642713e+298 * m; }
  static double beyondDivisor(int i, int z, double m) { return (i ^ z) / 1.1945774316841202e-299 * m; }
  static double highestDivisor(int i, int z, double m) { return (i ^ z) / 2.3891548633682403e-299 * m; }
  static double fromChar(char c, int z, double m) { return (char) (c ^ z) * 8.371160993642713e+298 * m; }
  static double fromShort(short s, int z, double m) { return (short) (s ^ z) / 1.1945774316841202e-299 * m; }
  static double fromByte(byte b, int z, double m) { return (byte) (b ^ z) * 4.49423283715579e+307 * m; }
  static double fromLong(long l, int z, double m) { return (l ^ z) * 2.0927902484106784e+298 * m; }

  public static void main(String[] args) {
    for (int k = 0; k < ints.length; k++) {
      int i = ints[k], z = ints[0];
      String n = "" + i;
      for (int j = 0; j < factors.length; j++) {
        double m = factors[j];
        show(n + " *2^24*" + m, byInt(i, z, m));
        show(n + " /2^24*" + m, byIntReciprocal(i, z, m));
        show(n + " *2^-1074*" + m, least(i, z, m));
        show(n + " *2^-1022*" + m, leastNormal(i, z, m));
        show(n + " /2^1023*" + m, belowNormal(i, z, m));
        show(n + " *2^992*" + m, highest(i, z, m));
        show(n + " *2^993*" + m, beyond(i, z, m));
        show(n + " /2^-993*" + m, beyondDivisor(i, z, m));
        show(n + " /2^-992*" + m, highestDivisor(i, z, m));
        show(n + " char *2^993*" + m, fromChar((char) i, z, m));
        show(n + " short /2^-993*" + m, fromShort((short) i, z, m));
        show(n + " byte *2^1022*" + m, fromByte((byte) i, z, m));
        show(n + " long *2^991*" + m, fromLong(i * 0x100000001L, z, m));
      }
      // In one expression, without the return between.
      show(n + " inline *2^993 -self", (i ^ z) * 8.371160993642713e+298 - (i | z) * 8.371160993642713e+298);
      show(n + " inline *2^993 *0.5", (i ^ z) * 8.371160993642713e+298 * 0.5);
      show(n + " inline /2^24 *1.5", (i ^ z) / 16777216.0 * 1.5);
    }
  }
}
