// Found by tools/randjava: seed 9870, option set CHECKINDEX-CHECKNULL-CHECKTYPE-.
// A boolean element copied between rows of a two-dimensional array inside a
// try in a loop, in a method that passes a long: EAX and EDX are kept for
// the 64-bit values and the statement's addresses held ECX and EBX, so the
// byte loaded had no register it could take.
// natcomp, that set: Fault #951.
public class ByteCopyBesideLongArgument {
  static boolean[][] s2 = {{true, false, true, false, true}, {false, true, false, false, true}, {true, true, false, true, false}};
  static long sum = 7;
  int f6;

  static void mix(long v) {
    sum = sum * 31 + v;
  }

  int im0() {
    mix(f6);
    for (int i = 0; i < 5; i++) {
      try {
        s2[0][0 % s2[0 - f6].length] = s2[i % s2.length][i];
      } catch (NegativeArraySizeException x) {
        mix(i);
      }
      mix(s2[0][0] ? i : -i);
    }
    return f6;
  }

  public static void main(String[] args) {
    ByteCopyBesideLongArgument o = new ByteCopyBesideLongArgument();
    System.out.println(o.im0() + " " + sum);
    for (int r = 0; r < s2.length; r++) {
      StringBuffer b = new StringBuffer();
      for (int c = 0; c < s2[r].length; c++) b.append(s2[r][c] ? '1' : '0');
      System.out.println(b);
    }
  }
}
