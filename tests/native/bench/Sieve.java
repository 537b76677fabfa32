// Kernel: the sieve of Eratosthenes.
public class Sieve {
  static int sieve(boolean[] composite) {
    int n = composite.length, count = 0;
    for (int i = 0; i < n; i++) composite[i] = false;
    for (int i = 2; i < n; i++) {
      if (composite[i]) continue;
      count++;
      for (int j = i + i; j < n; j += i) composite[j] = true;
    }
    return count;
  }

  public static void main(String[] args) {
    boolean[] composite = new boolean[1000000];
    int total = 0;
    for (int round = 0; round < 20; round++) total += sieve(composite);
    System.out.println(total);
  }
}
