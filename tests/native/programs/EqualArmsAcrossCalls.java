// A conditional whose arms read the same variable, as an argument before
// a call that changes the variable: the arms' value is the variable's
// value before the call.  The choice between the two equal values was
// taken for the variable itself, read where the choice is used, after
// the call.
public class EqualArmsAcrossCalls {
  static int t0;
  static boolean t1;
  int f;

  static int bump() { t0++; return 7; }
  static int bumpField(EqualArmsAcrossCalls o) { o.f += 10; return 8; }
  static long pair(int a, int b) { return a * 100L + b; }

  static long staticArms() { return pair(t1 ? t0 : t0, bump()); }
  static long negatedArms() { return pair(-(t1 ? t0 : t0), bump()); }
  static long fieldArms(EqualArmsAcrossCalls o) { return pair(t1 ? o.f : o.f, bumpField(o)); }
  static long localArms(int x) { return pair(t1 ? x : x, x = 9) + x; }
  static long decidedArm(int i) { return pair(i == i ? t0 : 5, bump()); }
  static long nestedArms() { return pair(t1 ? (t0 > 3 ? t0 : t0) : t0, bump()); }

  public static void main(String[] args) {
    EqualArmsAcrossCalls o = new EqualArmsAcrossCalls();
    for (int k = 0; k < 4; k++) {
      t1 = (k & 1) != 0;
      System.out.println(staticArms() + " " + negatedArms() + " " + fieldArms(o) + " " + localArms(k) + " "
          + decidedArm(k) + " " + nestedArms());
    }
  }
}
