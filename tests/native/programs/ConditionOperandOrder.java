// Comparisons in conditions (if, while, ?:, && and ||) whose left operand
// reads a variable that the right operand changes, through a call or an
// assignment: the left operand's value is the one read before the right
// operand runs, for static and instance fields, locals and array elements
// of every type.
public class ConditionOperandOrder {
  static int si = 7;
  static long sl = 9L;
  static char sc = 'x';
  static byte sb = 4;
  static short ss = 300;
  static float sf = 1.5f;
  static double sd = 2.5;
  static boolean sz = true;
  static Object so = "first";
  static int[] arr = {5, 6};
  int fi = 3;
  static ConditionOperandOrder q = new ConditionOperandOrder();
  static StringBuffer log = new StringBuffer();

  static void p(String s) {
    log.append(s).append(' ');
  }

  static int ci() { si = 0; q.fi = 0; arr[0] = 0; return 0; }
  static long cl() { sl = 0; return 0; }
  static char cc() { sc = 0; return 0; }
  static byte cb() { sb = 0; return 0; }
  static short cs() { ss = 0; return 0; }
  static float cf() { sf = 0; return 0; }
  static double cd() { sd = 0; return 0; }
  static boolean cz() { sz = false; return false; }
  static Object co() { Object o = so; so = null; return null; }

  static void reset() {
    si = 7; sl = 9L; sc = 'x'; sb = 4; ss = 300; sf = 1.5f; sd = 2.5; sz = true; so = "first";
    arr[0] = 5;
    q.fi = 3;
  }

  static void statics() {
    reset();
    if (si != ci()) p("int"); else p("INT");
    if (sl != cl()) p("long"); else p("LONG");
    if (sc != cc()) p("char"); else p("CHAR");
    if (sb != cb()) p("byte"); else p("BYTE");
    if (ss != cs()) p("short"); else p("SHORT");
    if (sf != cf()) p("float"); else p("FLOAT");
    if (sd != cd()) p("double"); else p("DOUBLE");
    if (sz != cz()) p("boolean"); else p("BOOLEAN");
    if (so != co()) p("ref"); else p("REF");
  }

  static void relations() {
    reset();
    if (si > ci()) p("gt"); else p("GT");
    reset();
    if (si >= ci()) p("ge"); else p("GE");
    reset();
    if (ci() < si) p("lt"); else p("LT");
    reset();
    if (sl > cl()) p("lgt"); else p("LGT");
    reset();
    if (sd > cd()) p("dgt"); else p("DGT");
    reset();
    if (sf > cf()) p("fgt"); else p("FGT");
  }

  static void otherPlaces() {
    reset();
    if (q.fi != ci()) p("field"); else p("FIELD");
    reset();
    if (arr[0] != ci()) p("element"); else p("ELEMENT");
    reset();
    int n = 0;
    while (si != ci() && n < 3) {
      n++;
      si = 7;
    }
    p("while" + n);
    reset();
    p((si != ci()) ? "cond" : "COND");
    reset();
    if (sb == 1 || si != ci()) p("or"); else p("OR");
    reset();
    if (sb == 4 && si > ci() && sl > cl()) p("and"); else p("AND");
    reset();
    if ((sz ? si : sb) != ci()) p("arm"); else p("ARM");
    reset();
    if (si + 1 != ci() + 1) p("sum"); else p("SUM");
    reset();
    if (!(si == ci())) p("not"); else p("NOT");
  }

  static void assignments() {
    int x = 1;
    if (x != (x = 5)) p("local" + x); else p("LOCAL" + x);
    long y = 2;
    if (y < (y = 1)) p("LONGLOCAL" + y); else p("longlocal" + y);
    reset();
    if (si != (si = 0)) p("static" + si); else p("STATIC" + si);
    int k = 3;
    if (k != k++) p("post" + k); else p("POST" + k);
    if (k == ++k) p("PRE" + k); else p("pre" + k);
  }

  public static void main(String[] args) {
    statics();
    relations();
    otherPlaces();
    assignments();
    System.out.println(log);
  }
}
