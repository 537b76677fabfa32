// A static field read as the left operand of an operator, or as the
// variable of a compound assignment, whose right operand reads a static
// of a class not yet initialised: that class's initialiser runs between
// the two reads and changes the first field.  The first field was read
// only where the operation took it, after the initialiser.
public class StaticReadBeforeInitialiser {
  // The remainder of a double static by a value whose reading makes an
  // object of a subclass, whose constructor changes the static.
  static double remainder() {
    return C0.t0 % (2 ^ I1.k0.f4);
  }

  static double compound() {
    C0.u0 %= (2 ^ I3.k1.f4);
    return C0.u0;
  }

  // An int static beside an array made by an interface's initialiser that
  // calls a method changing the static.
  static int sum() {
    return C0.n + I2.j.length;
  }

  static long longs() {
    C0.big += I4.k;
    return C0.big;
  }

  public static void main(String[] args) {
    System.out.println(remainder());
    System.out.println(compound());
    System.out.println(sum());
    System.out.println(longs());
    System.out.println(C0.t0 + " " + C0.u0 + " " + C0.n + " " + C0.big);
  }
}

interface I1 {
  C2 k0 = new C2();
}

interface I2 {
  int[] j = new int[C0.bump()];
}

interface I3 {
  C2 k1 = new C2();
}

interface I4 {
  long k = C0.grow();
}

class C0 {
  static double t0 = 0.0d;
  static double u0 = 3.0d;
  static int n = 5;
  static long big = 1L << 40;

  C0() {
    t0++;
    u0 += 4;
    n++;
  }

  static int bump() {
    n += 100;
    return 3;
  }

  static long grow() {
    big = 7;
    return 11;
  }
}

class C1 extends C0 {
  char f4;
}

class C2 extends C1 {
}
