// An operand read left of a conditional expression (c ? a : b) whose arm
// changes what it read, through a call, an increment or an assignment: the
// left operand's value is the one read before the conditional runs, for
// static fields of every width, in sums, shifts, divisions, string
// concatenation, nested and chained conditionals and compound assignments;
// and a read left of a new array whose later dimension changes it.
public class ReadLeftOfConditionalArm {
  static int si = 3;
  static short ss = 3;
  static long sl = 3;
  static double sd = 3;
  static float sf = 3;
  int fi = 3;
  static ReadLeftOfConditionalArm o = new ReadLeftOfConditionalArm();

  static int bump() { si++; ss++; sl++; sd++; sf++; o.fi++; return 3; }

  static void reset() { si = 3; ss = 3; sl = 3; sd = 3; sf = 3; o.fi = 3; }

  static int sum(int p) { return si + ((p == 1) ? si : bump()); }
  static int sumInc(int p) { return si + ((p == 1) ? si : si++); }
  static int sumStore(int p) { return si + ((p == 1) ? si : (si = 10)); }
  static int compoundShort(int p) { ss += ((p == 1) ? ss : ss++); return ss; }
  static int compoundInt(int p) { si += ((p == 1) ? si : si++); return si; }
  static int compoundCall(int p) { si += ((p == 1) ? si : bump()); return si; }
  static long product(int p) { return sl * ((p == 1) ? 1 : bump()); }
  static double difference(int p) { return sd - ((p == 1) ? 1 : bump()); }
  static float floatSum(int p) { return sf + ((p == 1) ? 1 : bump()); }
  static int field(int p) { return o.fi + ((p == 1) ? 1 : bump()); }
  static int thenArm(int p) { return si + ((p == 1) ? ((p == 2) ? 1 : bump()) : 5); }
  static int chained(int p) { return si + ((p == 1) ? 1 : (p == 2 ? 2 : bump())); }
  static int inner(int p) { return si + (((p == 1) ? 1 : bump()) + 0); }
  static int shift(int p) { return (si << ((p == 1) ? 1 : bump())) + si; }
  static int quotient(int p) { return si / ((p == 1) ? 1 : (si = 1)); }
  static boolean less(int p) { return si < ((p == 1) ? 1 : bump()); }
  static String text(int p) { return si + "," + ((p == 1) ? 1 : bump()); }
  static int element(int p) { int[] a = {si, (p == 1) ? 1 : bump()}; return a[0] * 10 + a[1]; }
  static int dimensions(int p) { return si + new int[2][bump()][p].length; }

  public static void main(String[] args) {
    for (int p = 0; p < 3; p++) {
      StringBuffer b = new StringBuffer();
      reset(); b.append(sum(p)).append(' ');
      reset(); b.append(sumInc(p)).append(' ');
      reset(); b.append(sumStore(p)).append(' ');
      reset(); b.append(compoundShort(p)).append(' ');
      reset(); b.append(compoundInt(p)).append(' ');
      reset(); b.append(compoundCall(p)).append(' ');
      reset(); b.append(product(p)).append(' ');
      reset(); b.append(difference(p)).append(' ');
      reset(); b.append(floatSum(p)).append(' ');
      reset(); b.append(field(p)).append(' ');
      reset(); b.append(thenArm(p)).append(' ');
      reset(); b.append(chained(p)).append(' ');
      reset(); b.append(inner(p)).append(' ');
      reset(); b.append(shift(p)).append(' ');
      reset(); b.append(quotient(p)).append(' ');
      reset(); b.append(less(p)).append(' ');
      reset(); b.append(text(p)).append(' ');
      reset(); b.append(element(p)).append(' ');
      reset(); b.append(dimensions(p));
      System.out.println(b);
    }
  }
}
