// Found by tools/randjava: seed 10903, features all, option set GENSTACKALLOC+.
// An int shifted by a count held in ESI while ECX was taken, in a method
// with long variables: ECX is parked in a scratch register for the
// shift, and the scratch was kept from EAX and EDX (free) for the longs
// with every other register held.
// natcomp: Fault #951 (no register left).
public class ShiftCountParkedBesideLongs {
  static long ck;

  static void mix(long v) {
    ck = ck * 31 + v;
  }

  static int code(Throwable t) {
    return t instanceof ArithmeticException ? 3 : 9;
  }

  static long s1 = 33L;

  static byte s2 = ((byte) 5);

  static double[][][] s3 = new double[2][3][4];

  static void seg6() throws Exception {
    class L24 extends C0 {
      public short im0(I1 p3) throws Exception {
        ShiftCountParkedBesideLongs.s3[(0 & 0x7fffffff) % ShiftCountParkedBesideLongs.s3.length][(((short) 0) & 0x7fffffff) % ShiftCountParkedBesideLongs.s3[(0 & 0x7fffffff) % ShiftCountParkedBesideLongs.s3.length].length][(0 & 0x7fffffff) % ShiftCountParkedBesideLongs.s3[(0 & 0x7fffffff) % ShiftCountParkedBesideLongs.s3.length][(((short) 0) & 0x7fffffff) % ShiftCountParkedBesideLongs.s3[(0 & 0x7fffffff) % ShiftCountParkedBesideLongs.s3.length].length].length] /= 0;
        try {
          System.arraycopy(C3.t3, 0, C3.t3, 0, Math.min(C3.t3.length - 0, C3.t3.length - 0));
        } catch (RuntimeException x81) {
          ShiftCountParkedBesideLongs.mix(ShiftCountParkedBesideLongs.code(x81));
        }
        ShiftCountParkedBesideLongs.mix(K0.get((ShiftCountParkedBesideLongs.s3.length + (1 >>> ShiftCountParkedBesideLongs.s1))));
        char[] v102 = new char[(((ShiftCountParkedBesideLongs.s2 - 0) & 7) + 1)];
        ShiftCountParkedBesideLongs.mix(v102.length);
        new C2().im0(p3);
        return ((short) 0);
      }
    }
    new L24().im0(null);
  }

  public static void main(String[] args) throws Exception {
    seg6();
    C3.t3 = null;
    seg6();
    System.out.println(ck + " " + s3[0][0][0]);
  }
}

interface I1 {}

class C0 {
  public short im0(I1 p3) throws Exception {
    return ((short) 0);
  }
}

class C1 extends C0 {}

class C2 extends C1 {}

class C3 {
  static byte[][] t3 = new byte[2][];
}

class K0 {
  static int v = 77;

  static int get(int a) {
    return v ^ a;
  }
}
