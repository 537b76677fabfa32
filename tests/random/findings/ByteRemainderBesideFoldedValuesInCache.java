// Found by tools/randjava (seed 10399 at full size), option set NOOPTIMIZE+.
// A compound remainder of a byte field in a switch arm: the folded byte
// result could take only ECX or EBX, both kept for folded values of other
// statements while they only cached variables in their memory homes, and
// the allocator ended the compilation with fault #951.
public class ByteRemainderBesideFoldedValuesInCache {
  static void mixz(boolean b) {
  }

  static void mixs(String s) {
  }

  static long s1 = 0L;

  volatile static byte s3 = ((byte) 0);

  static int s8 = 0;

  static void seg4() throws Exception {
    switch (((short) s3)) {
      case 32767:
        if ((0L <= s1)) {
          mixs("");
        } else {
          for (char i28 = 'a'; i28 < 'a' + 3; i28++) {
            new C1().im0();
          }
          mixz(("".substring((s8 & 0x7fffffff) % 6) != ""));
        }
        int v58 = Math.max(0, 0);
      case 1000:
        try {
          if ((((0 - (s3 %= 0)) & 3) == 2)) break;
        } finally {
          short v59 = ((short) 0);
        }
        break;
      case 27477:
        try {
          s8++;
        } catch (NullPointerException x27) {
        } catch (IndexOutOfBoundsException x28) {
        } catch (Exception x29) {
        }
    }
  }

  public static void main(String[] args) {
  }

  static abstract class C0 {
    public boolean im0() {
      return false;
    }
}

  static class C1 extends C0 {}
}
