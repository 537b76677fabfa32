// A null object whose field is stored, or whose method is called, with a
// value or argument that has a side effect: java evaluates the object,
// then the value or every argument (counting in n), and only then throws
// NullPointerException at the store or the call.  A value or argument that
// throws throws its own exception; one that writes the object's variable
// leaves the old, null, object; a compound update or increment reads the
// field first and throws before its operand.  The cases run directly, in
// small methods that the inliner expands, and through Object.equals,
// which the inliner may expand behind a test of the receiver's method:
// option set PROCINLINE+QUASIINLINE+RECURSINLINE+.
public class NullReceiverAfterOperands {
  interface I {
    void im(int x);
  }

  static class C implements I {
    int f;
    long l;
    double d;
    byte b;
    short s;
    char c;
    boolean z;
    float fl;
    Object o;
    int[] arr;
    C q;

    void m(int x) {
      n += 100;
    }

    void m3(int x, long y, double z) {
      n += 100;
    }

    final void fm(int x) {
      n += 100;
    }

    private void pm(int x) {
      n += 100;
    }

    public void im(int x) {
      n += 100;
    }

    int get() {
      return f;
    }

    void set(int v) {
      f = v;
    }

    static void callPrivate(C c) {
      c.pm(g());
    }
  }

  static final class F {
    int f;
    long l;

    void set(int v) {
      f = v;
    }

    void setLong(long v) {
      l = v;
    }

    void set2(int v, int w) {
      f = v + w;
    }

    int get() {
      return f;
    }
  }

  static class Late {
    static int k = init();

    static int init() {
      System.out.println("Late initialised");
      return 3;
    }
  }

  static C p;
  static F fp;
  static I ip;
  static Object op;
  static int n;
  static int zero;
  static int[] one = new int[1];

  static int g() {
    n++;
    return 1;
  }

  static long gl() {
    n++;
    return 2L;
  }

  static double gd() {
    n++;
    return 2.5;
  }

  static Object go() {
    n++;
    return "x";
  }

  static C getP() {
    n += 10;
    return p;
  }

  static int setP() {
    p = new C();
    n++;
    return 7;
  }

  static void sm(int x) {
    n += 100;
  }

  static void inlineSet() {
    fp.set(g());
  }

  static void inlineSet2() {
    fp.set2(n, g());
  }

  static void inlineSetLong() {
    fp.setLong(gl());
  }

  static void inlineSetQuiet() {
    fp.set(n + 1);
  }

  static void equalsCall() {
    n += op.equals(go()) ? 1 : 2;
  }

  static final String[] NAMES = {
    "int", "long", "double", "byte", "short", "char", "boolean", "float", "object",
    "compound", "compound long", "compound double", "post increment", "pre increment long",
    "increment value", "division", "long division", "index", "null field value",
    "object with effect", "chained store", "field's array", "value writes object",
    "argument writes object", "class initialiser", "conditional", "constant", "assignment value",
    "local object", "call", "call of three", "final call", "private call", "interface call",
    "call division", "call index", "object with effect call", "getter", "setter", "quiet argument",
    "static call", "string", "string constant", "chained call", "null literal", "quiet interface",
    "inlined", "inlined two", "inlined long", "inlined quiet", "equals"
  };

  static void run(int k) {
    C local = null;
    String s = null;
    switch (k) {
      case 0: p.f = g(); break;
      case 1: p.l = gl(); break;
      case 2: p.d = gd(); break;
      case 3: p.b = (byte) g(); break;
      case 4: p.s = (short) g(); break;
      case 5: p.c = (char) g(); break;
      case 6: p.z = g() > 0; break;
      case 7: p.fl = gd() > 0 ? 1f : 2f; break;
      case 8: p.o = go(); break;
      case 9: p.f += g(); break;
      case 10: p.l += gl(); break;
      case 11: p.d *= gd(); break;
      case 12: p.f++; break;
      case 13: ++p.l; break;
      case 14: n = p.f++; break;
      case 15: p.f = 1 / zero; break;
      case 16: p.l = 1L / zero; break;
      case 17: p.f = one[5]; break;
      case 18: p.f = p.q.f; break;
      case 19: getP().f = g(); break;
      case 20: p.q.f = g(); break;
      case 21: p.arr[0] = g(); break;
      case 22: p.f = setP(); break;
      case 23: p.m(setP()); break;
      case 24: p.f = Late.k; break;
      case 25: p.f = zero == 0 ? g() : 3; break;
      case 26: p.f = 5; break;
      case 27: p.f = (n = 5); break;
      case 28: local.f = (local = new C()).f + g(); break;
      case 29: p.m(g()); break;
      case 30: p.m3(g(), gl(), gd()); break;
      case 31: p.fm(g()); break;
      case 32: C.callPrivate(p); break;
      case 33: ip.im(g()); break;
      case 34: p.m(1 / zero); break;
      case 35: p.m(one[3]); break;
      case 36: getP().m(g()); break;
      case 37: n += p.get() + g(); break;
      case 38: p.set(g()); break;
      case 39: p.m(zero + 1); break;
      case 40: sm(g()); break;
      case 41: n = s.indexOf(String.valueOf(g())); break;
      case 42: n += "abc".indexOf(g()); break;
      case 43: p.q.m(g()); break;
      case 44: ((C) null).m(g()); break;
      case 45: ip.im(zero + 5); break;
      case 46: inlineSet(); break;
      case 47: inlineSet2(); break;
      case 48: inlineSetLong(); break;
      case 49: inlineSetQuiet(); break;
      case 50: equalsCall(); break;
      default: break;
    }
  }

  public static void main(String[] args) {
    for (int k = 0; k < NAMES.length; k++) {
      n = 0;
      p = null;
      try {
        run(k);
        System.out.println(NAMES[k] + ": no exception, n=" + n);
      } catch (RuntimeException e) {
        System.out.println(NAMES[k] + ": " + e.getClass().getName() + ", n=" + n);
      }
    }
  }
}
