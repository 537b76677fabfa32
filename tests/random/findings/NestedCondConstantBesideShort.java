// Found by tools/randjava (seed 9482), option set NOOPTIMIZE+.
// A conditional nested in one arm of another, with an int constant that
// a short cannot hold in one inner arm and the same short field in the
// other two arms: the three arms meet at one join in a temporary, which
// took the kind of the first arm assigned (short), so the constant 42650
// was cut to -22886.  Under every option set.
public class NestedCondConstantBesideShort {
  static long ck;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static short s0 = ((short) -32768);

  static byte s3 = ((byte) 100);

  public static void main(String[] args) {
    mix((((10000000000.0d != s3) ? ((s0 != ((short) 5126)) ? ((-1499853980) >>> 16) : ((int) ((int) s0))) : ((int) s0)) - (++s3)));
    System.out.println("seg0 " + ck + " " + s3);
  }
}
