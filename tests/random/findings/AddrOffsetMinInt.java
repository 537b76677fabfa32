// Found by tools/randjava (seed 900005 at full size, option set default.):
// an index that subtracts 0x80000000 from a field; the selector folds the
// constant into the offset of the address and negates it, which overflows
// int (the sanitizers' report ends natc with the refusal).
public class AddrOffsetMinInt {
  int f;
  long[][] a;

  int rows() {
    return a[((f - 0x80000000) & 0x7fffffff) % a.length].length;
  }

  public static void main(String[] args) {
    AddrOffsetMinInt o = new AddrOffsetMinInt();
    o.a = new long[3][];
    for (int i = 0; i < 3; i++) o.a[i] = new long[i + 2];
    for (int f = 0; f < 4; f++) {
      o.f = f;
      System.out.println(o.rows());
    }
  }
}
