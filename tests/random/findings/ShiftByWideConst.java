// Found by tools/randjava (seed 300006, full size, PCCONST_OFF+ and the
// sets with it): a shift by a constant count beyond 31, (f <<= 32768) of a
// short field, reached the assembler as `shll $32768`, which it rejects;
// the count is taken modulo 32 as by java.
public class ShiftByWideConst {
  short f = (short) 0x1234;
  static int g = 0x40000001;

  public static void main(String[] a) {
    ShiftByWideConst o = new ShiftByWideConst();
    o.f <<= 32768;
    o.f <<= 33;
    g >>>= -31;
    int x = g << 65;
    System.out.println(o.f + " " + g + " " + x);
  }
}
