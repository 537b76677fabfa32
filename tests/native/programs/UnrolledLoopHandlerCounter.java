// A trap in a loop whose body the optimiser may run twice per trip: the
// handler must see the loop counter of the trip that trapped.
public class UnrolledLoopHandlerCounter {
  static int sumUpTo(int[] a, int bound) {
    int i = 0;
    int sum = 0;
    try {
      for (i = 0; i < 9; i++) sum += a[i];
    } catch (ArrayIndexOutOfBoundsException e) {
      return i * 1000 + sum;
    }
    return -1;
  }

  static int oddTrips(int[] a) {
    int i = 0;
    try {
      for (i = 0; i < 7; i++) a[i] = i;
    } catch (ArrayIndexOutOfBoundsException e) {
      return i;
    }
    return -1;
  }

  public static void main(String[] args) {
    for (int n = 0; n <= 9; n++) {
      int[] a = new int[n];
      for (int k = 0; k < n; k++) a[k] = k + 1;
      System.out.println(n + " " + sumUpTo(a, 9) + " " + oddTrips(new int[n]));
    }
  }
}
