// switch: dense tables, sparse lookups, negative labels, fall-through,
// defaults, char and byte selectors.
public class Switches {
  static String dense(int x) {
    switch (x) {
      case 0: return "zero";
      case 1: return "one";
      case 2: return "two";
      case 3:
      case 4: return "three-or-four";
      case 5: return "five";
      default: return "other";
    }
  }

  static int sparse(int x) {
    switch (x) {
      case -1000000: return 1;
      case -7: return 2;
      case -1: return 3;
      case 10: return 4;
      case 1000: return 5;
      case Integer.MAX_VALUE: return 6;
      case Integer.MIN_VALUE: return 7;
      default: return 0;
    }
  }

  static int negativeTable(int x) {
    int r = 0;
    switch (x) {
      case -3: r += 1;
      case -2: r += 10;
      case -1: r += 100;
        break;
      case 0: r = -1;
        break;
      case 1: r = -2;
    }
    return r;
  }

  static String chars(char c) {
    switch (c) {
      case 'a': case 'e': case 'i': case 'o': case 'u': return "vowel";
      case ' ': return "space";
      default: return c >= '0' && c <= '9' ? "digit" : "consonant";
    }
  }

  public static void main(String[] args) {
    StringBuffer b = new StringBuffer();
    for (int i = -2; i <= 7; i++) b.append(dense(i)).append(' ');
    System.out.println(b);
    int[] probes = {-1000000, -999999, -7, -1, 0, 10, 11, 1000, Integer.MAX_VALUE, Integer.MIN_VALUE};
    b.setLength(0);
    for (int i = 0; i < probes.length; i++) b.append(sparse(probes[i])).append(' ');
    System.out.println(b);
    b.setLength(0);
    for (int i = -4; i <= 2; i++) b.append(negativeTable(i)).append(' ');
    System.out.println(b);
    String text = "a b1z";
    b.setLength(0);
    for (int i = 0; i < text.length(); i++) b.append(chars(text.charAt(i))).append(' ');
    System.out.println(b);
    byte by = (byte) -128;
    switch (by) {
      case -128: System.out.println("byte -128"); break;
      default: System.out.println("byte other");
    }
  }
}
