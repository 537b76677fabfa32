// Conditional expressions whose arms are integers of different kinds
// (byte, short, char, int and int constants that do not fit the other
// arm): the value is the int of the chosen arm, whether used at once or
// held while an array initialiser or another argument is built.
public class MixedIntConditionals {
  static short s = -300;
  static byte b = -5;
  static char c = 65000;
  static int i = -70000;
  static int s1 = 3;
  static long lf;
  static int[] arr = new int[2];

  static int held(int p, int[] q) {
    return p + q.length - 1;
  }

  static int now(int p) {
    return p;
  }

  static void pair(int x, int y) {
    System.out.print(x + "/" + y + " ");
  }

  static void kinds(boolean k) {
    pair(held(k ? b : s, new int[] {s1}), now(k ? b : s));
    pair(held(k ? s : b, new int[] {s1}), now(k ? s : b));
    pair(held(k ? c : s, new int[] {s1}), now(k ? c : s));
    pair(held(k ? s : c, new int[] {s1}), now(k ? s : c));
    pair(held(k ? c : b, new int[] {s1}), now(k ? c : b));
    pair(held(k ? b : c, new int[] {s1}), now(k ? b : c));
    pair(held(k ? c : i, new int[] {s1}), now(k ? c : i));
    pair(held(k ? i : c, new int[] {s1}), now(k ? i : c));
    pair(held(k ? b : i, new int[] {s1}), now(k ? b : i));
    pair(held(k ? i : s, new int[] {s1}), now(k ? i : s));
    System.out.println();
  }

  static void constants(boolean k) {
    pair(held(k ? c : 70000, new int[] {s1}), now(k ? c : 70000));
    pair(held(k ? 70000 : c, new int[] {s1}), now(k ? 70000 : c));
    pair(held(k ? b : 200, new int[] {s1}), now(k ? b : 200));
    pair(held(k ? s : -40000, new int[] {s1}), now(k ? s : -40000));
    pair(held(k ? c : -1, new int[] {s1}), now(k ? c : -1));
    pair(held(k ? -1 : c, new int[] {s1}), now(k ? -1 : c));
    pair(held(k ? c : 'x', new int[] {s1}), now(k ? b : 100));
    System.out.println();
  }

  // Held in locals, fields, elements and wider types, and with an arm
  // that changes an element (a compound assignment of a char element).
  static void stores(boolean k, char[] ca) {
    int x = k ? c : s;
    int y = k ? s : c;
    long z = k ? b : c;
    lf = k ? s : c;
    arr[0] = k ? c : b;
    arr[1] = held((s != 0) == k ? (int) (ca[0] += 1) : (int) s, new int[] {0, 0, s1});
    double d = k ? c : b;
    System.out.println(x + " " + y + " " + z + " " + lf + " " + arr[0] + " " + arr[1] + " " + d + " " + (int) ca[0]);
  }

  public static void main(String[] args) {
    char[] ca = {65535};
    for (int r = 0; r < 2; r++) {
      boolean k = r == 0;
      kinds(k);
      constants(k);
      stores(k, ca);
    }
  }
}
