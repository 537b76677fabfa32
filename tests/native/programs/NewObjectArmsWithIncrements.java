// Conditionals whose arms build objects from arguments that change locals
// (increments, compound assignments) before the constructor runs.
public class NewObjectArmsWithIncrements {
  short f0;
  long v;

  NewObjectArmsWithIncrements(int a, double b) {
    v = a * 100 + (long) b;
    f0 = (short) a;
  }

  NewObjectArmsWithIncrements(long a, int b) {
    v = a * 7 - b;
  }

  static long pick(int p, int q) {
    NewObjectArmsWithIncrements x = (p > q) ? new NewObjectArmsWithIncrements((++p), 0.5) : null;
    NewObjectArmsWithIncrements y = (p < 3) ? new NewObjectArmsWithIncrements(p++, (double) q) : new NewObjectArmsWithIncrements((long) (q += 2), p);
    NewObjectArmsWithIncrements z = new NewObjectArmsWithIncrements(0, (x != null && x.f0 == 0) ? 1.0 : 2.0);
    long r = (x == null ? -1 : x.v) * 31 + y.v;
    r = r * 31 + z.v + p * 1000 + q;
    NewObjectArmsWithIncrements w = (q != 0) ? ((p & 1) == 0 ? new NewObjectArmsWithIncrements(q--, 1.5) : new NewObjectArmsWithIncrements((long) --q, p)) : null;
    return r * 31 + (w == null ? 0 : w.v) + q;
  }

  public static void main(String[] args) {
    for (int p = -2; p <= 4; p++)
      for (int q = -1; q <= 2; q++) System.out.println(p + " " + q + " " + pick(p, q));
  }
}
