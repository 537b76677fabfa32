// Assignments, compound assignments and increments of array elements,
// fields and locals used as call arguments that the call widens (int to
// long, float or double), beside an array initialiser or a new object in
// the same argument list, before or after it: as the first code of a
// loop's body, in straight code, to static and virtual callees.  Each case
// prints what the callee saw, the stored variable and the number of calls.
class Box {
  int f;
  long g;
  int[] e = new int[2];

  Box(int f) {
    this.f = f;
  }

  double vd(double p, Object q) {
    StoresBesideInitialisers.seen(p, q);
    return p;
  }

  long vl(Object q, long p) {
    StoresBesideInitialisers.seen(p, q);
    return p;
  }
}

public class StoresBesideInitialisers {
  static int[] s2 = new int[1];
  static int[] a = new int[3];
  static long[] la = new long[3];
  static int sf;
  static int calls;
  static long sum;
  static Box box = new Box(7);

  static void seen(double p, Object q) {
    calls++;
    long k = (long) (p * 8);
    if (q instanceof int[]) {
      int[] x = (int[]) q;
      for (int i = 0; i < x.length; i++) k = k * 31 + x[i];
    } else if (q instanceof long[]) {
      long[] x = (long[]) q;
      for (int i = 0; i < x.length; i++) k = k * 31 + x[i];
    } else if (q instanceof Box) {
      k = k * 31 + ((Box) q).f;
    }
    sum = sum * 17 + k;
  }

  static double md(double p, Object q) {
    seen(p, q);
    return p;
  }

  static float mf(float p, Object q) {
    seen(p, q);
    return p;
  }

  static long ml(long p, Object q) {
    seen(p, q);
    return p;
  }

  static double mdr(Object q, double p) {
    seen(p, q);
    return p;
  }

  static long mlr(Object q, long p) {
    seen(p, q);
    return p;
  }

  static void show(String name) {
    System.out.println(name + " " + calls + " " + sum + " " + s2[0] + " " + a[0] + " " + a[1] + " " + a[2] + " "
        + la[0] + " " + la[1] + " " + sf + " " + box.f + " " + box.g + " " + box.e[0] + " " + box.e[1]);
    calls = 0;
    sum = 0;
    s2[0] = 0;
    a[0] = a[1] = a[2] = 0;
    la[0] = la[1] = 0;
    sf = 0;
    box.f = 7;
    box.g = 0;
    box.e[0] = box.e[1] = 0;
  }

  static void loops(Box b) {
    for (int i = 0; i < 2; i++) md((s2[0] = 5), new int[] {i});
    show("elem-double-loop");
    for (int i8 = 0, i9 = 5; i8 < i9; i8++, i9--) md((s2[(i8 & 0x7fffffff) % s2.length] = 1), new long[] {0L, 0L, 0L, i8});
    show("elem-index-loop");
    for (int i = 0; i < 3; i++) mf((a[i] = i + 4), new int[] {i, -i});
    show("elem-float-loop");
    for (int i = 0; i < 3; i++) ml((a[i] += 3), new Box(i));
    show("compound-long-loop");
    for (int i = 0; i < 3; i++) md(a[i]++, new int[] {i});
    show("postinc-double-loop");
    for (int i = 0; i < 3; i++) ml(++a[2 - i], new long[] {i, 9L});
    show("preinc-long-loop");
    for (int i = 0; i < 3; i++) md((b.f = i * 3), new int[] {b.f});
    show("field-double-loop");
    for (int i = 0; i < 3; i++) ml(b.f++, new Box(b.f));
    show("field-postinc-loop");
    for (int i = 0; i < 3; i++) mf((b.f -= 2), new long[] {i});
    show("field-compound-loop");
    for (int i = 0; i < 3; i++) md((sf = i + 1), new int[] {sf});
    show("static-double-loop");
    for (int i = 0; i < 3; i++) ml(sf++, new int[] {sf, i});
    show("static-postinc-loop");
    for (int i = 0; i < 3; i++) mdr(new int[] {i}, (a[i] = 7 - i));
    show("init-first-loop");
    for (int i = 0; i < 3; i++) mlr(new Box(i), (b.e[i & 1] += i));
    show("box-first-loop");
    for (int i = 0; i < 2; i++) b.vd((s2[0] = i + 2), new int[] {i});
    show("virtual-elem-loop");
    for (int i = 0; i < 2; i++) b.vl(new long[] {i, i}, (a[i] = 3));
    show("virtual-init-first-loop");
    for (int i = 0; i < 2; i++) b.vd((la[i] = i + 11), new int[] {i});
    show("long-elem-double-loop");
    for (int i = 0; i < 2; i++) md((b.g = i + 20), new Box(i));
    show("long-field-double-loop");
    int k = 0;
    while (k < 3) {
      md((a[k] = k * k), new int[] {k});
      k++;
    }
    show("elem-while");
    int j = 3;
    do {
      ml((s2[0] += j), new long[] {j});
    } while (--j > 0);
    show("elem-do-while");
  }

  static void straight(Box b, int x) {
    md((s2[0] = 5), new int[] {x});
    show("elem-double");
    ml((a[x] = x + 1), new long[] {0L, x});
    show("elem-long");
    mf((a[1] *= 3), new Box(x));
    show("compound-float");
    md(a[2]++, new int[] {a[2]});
    show("postinc-double");
    ml(--a[0], new int[] {a[0]});
    show("predec-long");
    md((b.f = x), new int[] {b.f});
    show("field-double");
    ml(++b.f, new Box(b.f));
    show("field-preinc-long");
    mf((sf = x + 2), new long[] {sf});
    show("static-float");
    int v = x;
    md((v = v * 2), new int[] {v});
    System.out.println("local " + v);
    ml(v++, new int[] {v});
    System.out.println("local-postinc " + v);
    mf((v += 5), new Box(v));
    System.out.println("local-compound " + v);
    show("locals");
    mdr(new long[] {x}, (a[x] = 9));
    show("init-first");
    b.vd((a[0] = x), new Box(x));
    show("virtual-elem");
    b.vl(new int[] {x}, (s2[0] -= x));
    show("virtual-init-first");
    md((la[1] = x), new long[] {la[1]});
    show("long-elem-double");
    md((s2[0] = 1), new int[] {(a[0] = 2), (a[1] = 3)});
    show("stores-in-initialiser");
    md((s2[0] = 4), new int[] {md((a[2] = 6), new int[] {1}) > 0 ? 1 : 0});
    show("nested-call");
  }

  public static void main(String[] args) {
    loops(box);
    straight(box, 1);
  }
}
