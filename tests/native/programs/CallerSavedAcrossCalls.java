// Values that live across calls: callees doing long arithmetic, division,
// variable shifts, sparse switches, string building, recursion and virtual
// dispatch, called inside string concatenations, argument lists, chains of
// appends and loops that keep many values alive.  Every value the caller
// keeps in a register must survive whatever the callee (and its callees)
// destroy.
abstract class Step {
  abstract int apply(int x);

  Step then(Step next) {
    return new Chain(this, next);
  }
}

class AddStep extends Step {
  int k;

  AddStep(int k) {
    this.k = k;
  }

  int apply(int x) {
    return x + k;
  }
}

class Chain extends Step {
  Step a, b;

  Chain(Step a, Step b) {
    this.a = a;
    this.b = b;
  }

  int apply(int x) {
    long wide = (long) a.apply(x) * 1000003L;
    return b.apply((int) (wide % 65521L));
  }
}

public class CallerSavedAcrossCalls {
  static int counter;

  static String longText(Object o) {
    long x = o == null ? 7L : 1000000000000L;
    return "" + x * 3;
  }

  static int holes(int x) {
    switch (x) {
      case 1: case 2: case 4: case 5: case 7: case 8: case 10: case 13: case 14: case 15:
        return 10 * x;
      default:
        return -1;
    }
  }

  static long mix(long a, int b) {
    return a * b + a / (b == 0 ? 1 : b) - a % 7;
  }

  static int divs(int a, int b) {
    return a / b + a % b;
  }

  static int shifts(int a, int n) {
    return (a << n) ^ (a >>> (n + 1)) ^ (a >> (n + 2));
  }

  static int deep(int n) {
    return n <= 0 ? 1 : deep(n - 1) * 3 + holes(n);
  }

  static String name(int i) {
    StringBuffer b = new StringBuffer();
    b.append('v').append(i);
    return b.toString();
  }

  static int touch() {
    return ++counter;
  }

  static int sum3(int a, int b, int c) {
    return a * 100 + b * 10 + c;
  }

  static double half(int x) {
    return x / 2.0;
  }

  public static void main(String[] args) {
    Object[] p = new Object[] {null, "x", null, new Integer(3)};
    for (int i = 0; i < p.length; i++) System.out.println(i + " " + longText(p[i]));
    for (int i = -2; i < 18; i++) System.out.println(i + " " + holes(i));

    // More live values than the callee-saved registers hold.
    int a = 1, b = 2, c = 3, d = 5, e = 7, s = 0;
    long w = 11;
    for (int i = -2; i < 12; i++) {
      s += holes(i) + a + b + c + d + e;
      w = mix(w, i) & 0xFFFFFFFFL;
      a += divs(s, 7);
      b ^= shifts(i, 3);
      c += a - deep(i & 3);
      d -= b;
      e += c ^ d;
      System.out.println(i + " " + s + " " + a + " " + b + " " + c + " " + d + " " + e + " " + w);
    }

    // Calls in argument lists, evaluated left to right.
    System.out.println(sum3(touch(), touch(), touch()) + " " + counter);
    System.out.println(sum3(divs(100, 7), shifts(5, 2) & 7, holes(4) / 10));
    System.out.println(sum3(holes(touch()), holes(touch()), holes(touch())) + " " + counter);

    // Calls inside concatenations and chains of appends.
    for (int i = 1; i < 6; i++) {
      System.out.println("" + name(i) + ":" + divs(i * 13, i + 1) + ":" + mix(i, i) + ":" + half(i) + ":" + deep(i));
      StringBuffer sb = new StringBuffer();
      sb.append(i).append(' ').append(holes(i)).append(' ').append(longText(i % 2 == 0 ? null : sb));
      sb.append(' ').append(shifts(-i, i)).append(' ').append(mix(-i, 3));
      System.out.println(sb.toString());
    }

    // Virtual calls through a chain, with values kept around them.
    Step chain = new AddStep(3).then(new AddStep(-5)).then(new AddStep(1000));
    int kept = 17;
    long total = 0;
    for (int i = 0; i < 8; i++) {
      int r = chain.apply(i * 977 + kept);
      total += (long) r * (i + 1);
      kept = kept * 31 + r % 13;
      System.out.println(i + " " + r + " " + kept + " " + total + " " + holes(r % 16));
    }
  }
}
