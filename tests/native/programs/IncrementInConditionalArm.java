// A pre-increment or pre-decrement of a local as one arm of a conditional
// whose value is stored into a field of an object loaded before the
// conditional: the object waits on the stack while the arms join, and its
// saved copy was placed by the start of the increment's value, which was
// taken from the local's last load (none here: the method's start).  The
// operators came out of order and natc stopped with an internal failure.
public class IncrementInConditionalArm {
  static int s1 = 0;
  static Holder s6 = new Holder();

  static class Holder {
    float f2;
    int i3;
  }

  static float decrement(int p19, short p21) {
    switch (p21) {
    }
    s6.f2 = ((float) (((p21 == ((short) 0)) ? false : (s1 == 0)) ? (--p19) : 0));
    return s6.f2 + p19;
  }

  // The local loaded before, incremented in the other arm.
  static int increment(int n, int k) {
    int base = n * 2;
    s6.i3 = (k > 1 ? (s1 == 0 ? 5 : 6) : ++base) + base;
    return s6.i3 * 100 + base;
  }

  public static void main(String[] args) {
    for (int i = -1; i < 3; i++) {
      s1 = i & 1;
      System.out.println(decrement(i * 7, (short) i) + " " + increment(i, i + 1));
    }
  }
}
