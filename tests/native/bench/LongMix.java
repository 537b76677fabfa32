// Kernel: long arithmetic (a linear congruential generator, divisions,
// shifts).
public class LongMix {
  static long mix(long seed, int rounds) {
    long x = seed, acc = 0;
    for (int i = 0; i < rounds; i++) {
      x = x * 6364136223846793005L + 1442695040888963407L;
      acc += (x >>> 17) % 1000003L;
      acc ^= acc << 7;
      acc += x / (i + 1);
    }
    return acc;
  }

  public static void main(String[] args) {
    System.out.println(mix(42L, 2000000));
  }
}
