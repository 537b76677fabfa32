// Found by tools/randjava: seed 10866, features all, option set PROCINLINE+GENSTACKALLOC+GENMULTIALLOC+.
// A synchronized method inlined on an object allocated in the frame: the
// monitor's compare-exchange takes the object's address, based on the
// frame register, and the frame register was not accepted as the base.
// natcomp: internal failure (a register placement without a variable).
public class MonitorOfFrameObjectInlined {
  static long ck;

  static void mix(long v) {
    ck = ck * 31 + v;
  }

  static int s0 = 3;

  public static void main(String[] args) {
    C0 c = new C0(1, null);
    c.f0 = new C0[2][3][1];
    c.vm0();
    System.out.println(ck + " " + (int) c.f0[0][0][0].tag);
  }
}

class C0 {
  C0[][][] f0;
  char tag;

  C0(int p14, short[] p15) {
    tag = (char) (p14 + (p15 == null ? 0 : p15.length));
  }

  public synchronized char im1(String[] p8) {
    return (char) (tag + p8.length);
  }

  public float im3() {
    return tag;
  }

  void vm0() {
    f0[(((byte) 0) & 0x7fffffff) % f0.length][(0 & 0x7fffffff) % f0[(((byte) 0) & 0x7fffffff) % f0.length].length][0] = new C0(new C0(0, null).im1(new String[] {"", ""}), null);
    int i26 = 0;
    do {
      MonitorOfFrameObjectInlined.mix((3L * (5L * new C0(i26, null).im1(new String[] {""}))));
    } while (++i26 < 4);
    MonitorOfFrameObjectInlined.mix((long) new C0(0, new short[((MonitorOfFrameObjectInlined.s0 & 7) + 1)]).im3());
  }
}
