// Found by tools/randjava (seed 9011 at full size), option set default.
// A comparison in a condition whose left operand reads a static field
// and whose right operand calls a method that changes the field: java
// reads the field first.  natc read it in the comparison, after the call,
// under every option set.
public class StaticReadLeftOfCallInCondition {
  static char s3 = (char) 22841;

  static boolean[] t3 = new boolean[4];

  static char vm1() {
    s3 <<= 31;
    return s3;
  }

  static void seg0() {
    if (((t3[1] ? s3 : s3) != vm1())) {
      System.out.println("differ " + (int) s3);
    } else {
      System.out.println("same " + (int) s3);
    }
  }

  public static void main(String[] args) {
    seg0();
    s3 = 'a';
    seg0();
  }
}
