// A method with several try blocks whose handlers rejoin, called from two
// nested loops (with PROCINLINE+ inlined there): at each join the values
// the loops keep (the arrays, the counters) come back in their registers
// and memory whichever path was taken.
public class InlinedCatchLoops {
  static void parse(String what, String s, int radix) {
    StringBuffer b = new StringBuffer(what).append(" ").append(s).append("/").append(radix).append(": ");
    try {
      b.append(InlinedCatchNumbers.num(s, radix));
    } catch (NumberFormatException e) {
      b.append("a ").append(e.getMessage());
    }
    b.append(" | ");
    try {
      b.append((long) InlinedCatchNumbers.num(s, radix) * 3);
    } catch (NumberFormatException e) {
      b.append("b ").append(e.getMessage());
    }
    b.append(" | ");
    try {
      b.append((short) InlinedCatchNumbers.num(s, radix));
    } catch (NumberFormatException e) {
      b.append("c ").append(e.getMessage());
    }
    b.append(" | ");
    try {
      b.append((byte) InlinedCatchNumbers.num(s, radix));
    } catch (NumberFormatException e) {
      b.append("d ").append(e.getMessage());
    }
    System.out.println(b);
  }

  public static void main(String[] args) {
    String[] texts = {"11", "77", "-80", "99", "", "7777"};
    int[] radixes = {16, 10, 2, 8};
    for (int i = 0; i < texts.length; i++)
      for (int k = 0; k < radixes.length; k++) parse("radix", texts[i], radixes[k]);
  }
}

class InlinedCatchNumbers {
  static int num(String s, int radix) {
    if (s.length() == 0 || radix < 2) throw new NumberFormatException("empty");
    int v = 0;
    for (int i = 0; i < s.length(); i++) {
      int d = s.charAt(i) - '0';
      if (d < 0 || d >= radix) throw new NumberFormatException("digit " + s.charAt(i));
      v = v * radix + d;
    }
    return v;
  }

}
