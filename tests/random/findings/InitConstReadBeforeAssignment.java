// Found by tools/randjava (seeds 6001 at full size and 960003 --small),
// written small by hand; option set InitConst+.
// A static field given a constant in the class initialiser is read, through
// a method the initialiser calls first, before that assignment: java reads
// the default 0; with InitConst+ the constant becomes the field's initial
// value, so the earlier read sees it already.
public class InitConstReadBeforeAssignment {
  static int y = peek();
  static int x = 5;
  static long z = 7L;

  static int peek() {
    return x;
  }

  public static void main(String[] args) {
    System.out.println(y + " " + x + " " + z);
  }
}
