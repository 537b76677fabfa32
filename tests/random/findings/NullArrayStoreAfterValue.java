// Found by tools/randjava (seed 116, --small, every option set): an element
// store into a null array, s0[0] = f(), whose value f() has an effect: java
// computes f() first and throws at the store; natcomp throws before calling f().
// natcomp: "0 1" (java: "-1 1").
public class NullArrayStoreAfterValue {
  static long[] s0 = null;
  static int[] t0 = new int[] {0};

  static long f() {
    t0[0]--;
    return 5L;
  }

  public static void main(String[] args) {
    int caught = 0;
    try {
      s0[0] = f();
    } catch (NullPointerException e) {
      caught++;
    }
    System.out.println(t0[0] + " " + caught);
  }
}
