// A boolean assignment whose value nothing uses (`(b = x) || true`,
// `(b &= x) && false`: ecj keeps only its side effect) is a statement in
// the middle of an expression: the operands read before it, still waiting
// on the operand stack, keep the values they read, and calls among them
// run before it.
public class StoresBesidePendingReads {
  static boolean t0;
  static boolean[] flags = new boolean[3];
  boolean f;
  static StringBuffer log = new StringBuffer();
  static long lsum = 1L << 33;
  static double[] ds = {1.5, -0.0};

  static void mixz(boolean b) { log.append(b).append(' '); }
  static boolean seen() { log.append(t0 ? 'T' : 'F'); return t0; }
  static int pair(boolean x, boolean y, boolean z) { return (x ? 100 : 0) + (y ? 10 : 0) + (z ? 1 : 0); }

  int instance(StoresBesidePendingReads o) {
    o.f = true;
    int r = pair(o.f, (o.f = false) || true, o.f);
    o.f = false;
    boolean b = o.f ^ ((o.f |= true) && false);
    return r * 10 + (b ? 1 : 0) + (o.f ? 2 : 0);
  }

  static int local(boolean l) {
    int r = pair(l, (l = !l) || true, l);
    boolean b = l | ((l ^= true) && false);
    return r * 10 + (b ? 1 : 0) + (l ? 2 : 0);
  }

  public static void main(String[] args) {
    for (int i = 0; i < 2; i++) {
      boolean start = i == 0;
      t0 = start;
      mixz(t0 &= ((t0 |= true) || true));
      mixz(t0);
      t0 = start;
      mixz(t0 ^= ((t0 = !start) || true));
      mixz(t0);
      t0 = start;
      boolean b = t0 | ((t0 ^= true) && false);
      mixz(b);
      t0 = start;
      b = seen() ^ ((t0 = !t0) || true);
      mixz(b);
      t0 = start;
      System.out.println(pair(t0, (t0 = !start) || true, t0) + " " + pair(seen(), (t0 = start) || true, seen()));
      flags[1] = start;
      b = flags[1] & ((flags[1] = true) || true);
      System.out.println(b + " " + flags[1]);
      int k = 2;
      flags[k] = start;
      b = flags[k] | ((flags[k--] = !start) && false);
      System.out.println(b + " " + flags[2] + " " + k);
      flags[0] = start;
      flags[0] ^= (flags[0] = true) || true;
      System.out.println(flags[0]);
      long r = lsum + (((flags[0] = !start) || true) ? 7 : 0);
      double q = ds[1] * (((ds[0] = -2.5) > 9 && false) ? 2 : 3) + ds[0];
      t0 = start;
      int w = i > 0 ? pair(t0, (t0 = !t0) || true, t0) : -pair(t0, ((t0 ^= true) && false) || t0, t0);
      System.out.println(r + " " + flags[0] + " " + q + " " + w);
      System.out.println(new StoresBesidePendingReads().instance(new StoresBesidePendingReads()) + " " + local(start));
      System.out.println(log);
      log.setLength(0);
    }
  }
}
