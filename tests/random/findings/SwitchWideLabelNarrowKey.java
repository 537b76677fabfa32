// Found by tools/randjava (seed 300006, full size, almost every option
// set): a switch on a byte or short value with labels outside its range
// compared the key at its own width with the labels cut to it, so that
// byte -69 matched the label 765614267 (0x2da258bb).
// natcomp: "12" then "44" (java: "33" then "66").
public class SwitchWideLabelNarrowKey {
  static byte b = (byte) -69;
  static short s = (short) 0x7bbb;
  static int r;

  static int sw() {
    switch ((int) b) {
      case (-1570784834): r += 1; break;
      case 765614267: r += 2; break;
      default: r += 3; break;
    }
    switch ((int) s) {
      case 0x12347bbb: r += 10; break;
      case -5: r += 20; break;
      default: r += 30; break;
    }
    return r;
  }

  public static void main(String[] a) {
    System.out.println(sw());
    b = 5;
    s = 5;
    System.out.println(sw());
  }
}
