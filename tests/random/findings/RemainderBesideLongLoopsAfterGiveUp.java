// Found by tools/randjava (seed 10528 at full size), option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// A remainder wanted in EDX, with EAX and EDX kept for the long loop
// variables and EBX taken, found no register to give up in a trial pass
// that had already given one up: the compilation ended with fault 951
// where the allocator should have started its next pass.
public class RemainderBesideLongLoopsAfterGiveUp {
  static long ck;
  static int s1 = 0;
  static boolean s2 = false;
  static C3 s3 = null;

  static void mix(long v) {
    ck = ck * 1000003L + v;
  }

  static long m1(int p16, char[][] p12, int p13, int p14, boolean p15) throws Exception {
    for (long i2 = 1L; i2 > 0; i2--) {
      mix(0L);
    }
    s3.im0(0, (short)0, null, false);
    p12[((s3.f2 + 46) & 0x7fffffff) % p12.length][((p16 + 65536) & 0x7fffffff) % p12[((s3.f2 + 46) & 0x7fffffff) % p12.length].length] = (p12[((s3.f2 ^ 1161848179) & 0x7fffffff) % p12.length][0] = p12[(p16 & 0x7fffffff) % p12.length][(((-680389782) - 128) & 0x7fffffff) % p12[(p16 & 0x7fffffff) % p12.length].length]);
    if (p14 > 3) {
      for (long i3 = 4L; i3 > 0; i3--) {
        mix(1);
      }
    } else {
      try {
        System.arraycopy(p12, 2, p12, 3, 4);
      } catch (RuntimeException x2) {
      }
    }
    mix(p13);
    return s1;
  }

  public static void main(String[] args) throws Exception {
    s3 = new C3();
    char[][] a = new char[6][5];
    for (int p = 0; p < 6; p++) {
      try {
        mix(m1(p * 7 - 3, a, p, p, p > 2));
      } catch (RuntimeException e) {
        mix(99);
      }
      mix(a[p % 6][p % 5]);
    }
    System.out.println(ck);
  }
}

class C3 {
  static String t0 = "ab";
  static int t2 = (-32768);
  short f1;
  int f2 = (-143114021);
  long f8;

  byte im0(long p0, short p1, byte[][] p3, boolean p4) {
    return (byte) (p0 + p1);
  }
}
