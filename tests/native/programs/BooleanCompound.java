// Compound assignments of booleans (&=, |=, ^=) whose value is a condition:
// of if statements, conditional expressions, loops and short-circuit
// operators, on locals, static and instance fields and array elements.
public class BooleanCompound {
  static int s0;
  static boolean s2;
  boolean f;
  static boolean[] arr = new boolean[3];
  static int calls;

  static boolean t() { calls++; return true; }
  static boolean no() { calls++; return false; }

  static void m1(int p) {
    if (p <= 0 || p > 6) return;
    if ((s2 &= false)) {
      s0 = 1;
    } else {
      s0 = 0;
    }
  }

  static String statics(boolean start) {
    StringBuffer sb = new StringBuffer();
    s2 = start;
    sb.append((s2 |= no()) ? 'a' : 'b');
    sb.append((s2 ^= true) ? 'c' : 'd');
    if (!(s2 &= t())) sb.append('e');
    else sb.append('f');
    if ((s2 ^= start) && (s2 |= false)) sb.append('g');
    if ((s2 &= false) || (s2 ^= true)) sb.append('h');
    sb.append(s2);
    return sb.toString();
  }

  static String locals(boolean a, boolean b) {
    StringBuffer sb = new StringBuffer();
    boolean x = a;
    int n = 0;
    while ((x ^= b) && n < 5) n++;
    sb.append(n).append(x);
    x = a;
    if ((x |= b) != (x &= a)) sb.append('!');
    sb.append(x);
    x = b;
    do {
      n++;
    } while (!(x |= n > 8));
    sb.append(n).append(x);
    return sb.toString();
  }

  String fields(boolean v) {
    f = v;
    String r = "";
    if ((f ^= true)) r += "1";
    if ((f |= v)) r += "2";
    if (!(f &= !v)) r += "3";
    return r + f;
  }

  static String elements(int i, boolean v) {
    arr[i] = v;
    String r = "";
    if ((arr[i] ^= true)) r += "x";
    r += (arr[i] |= i > 0) ? "y" : "z";
    if ((arr[i] &= v) == v) r += "w";
    return r + arr[0] + arr[1] + arr[2];
  }

  public static void main(String[] args) {
    for (int p = -1; p <= 7; p += 4) {
      s2 = true;
      s0 = 5;
      m1(p);
      System.out.println("m1 " + p + ": " + s0 + " " + s2);
    }
    System.out.println("statics " + statics(false) + " " + statics(true) + " calls " + calls);
    boolean[] bs = {false, true};
    BooleanCompound o = new BooleanCompound();
    for (int i = 0; i < 2; i++) {
      for (int j = 0; j < 2; j++) {
        System.out.println(bs[i] + " " + bs[j] + ": " + locals(bs[i], bs[j]) + " " + o.fields(bs[j]) + " "
            + elements(i + j, bs[i]));
      }
    }
  }
}
