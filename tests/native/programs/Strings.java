// String building: concatenation of every kind of operand, StringBuffer,
// String methods, literals shared between classes.
class Other {
  static String greeting() {
    return "hello";
  }
}

public class Strings {
  static String nothing;

  public static void main(String[] args) {
    int i = -42;
    long l = 1234567890123L;
    char c = 'Z';
    boolean b = true;
    double d = 2.5;
    Object o = new StringBuffer("buffer");
    String s = "s=" + i + "," + l + "," + c + "," + b + "," + d + "," + o + "," + nothing + "," + (i + 1) + 'x' + 1;
    System.out.println(s);
    System.out.println(1 + 2 + "three" + 4 + 5);
    StringBuffer sb = new StringBuffer();
    for (int k = 0; k < 10; k++) sb.append(k).append(k % 2 == 0 ? "," : ";");
    sb.append(true).append('!').append(-7L).append(0.5);
    System.out.println(sb.toString() + " " + sb.length());
    System.out.println(sb.reverse());
    String t = "The quick brown fox";
    System.out.println(t.length() + " " + t.charAt(4) + " " + t.indexOf('q') + " " + t.indexOf("brown") + " "
                       + t.substring(10) + "|" + t.substring(4, 9) + " " + t.toUpperCase() + " " + t.startsWith("The")
                       + " " + t.endsWith("fax"));
    System.out.println("compare " + "abc".compareTo("abd") + " " + "b".compareTo("a") + " " + "ab".compareTo("abc"));
    String h = "hello";
    System.out.println("literals " + (h == Other.greeting()) + " " + h.equals(Other.greeting()) + " "
                       + (h.concat("") == h) + " " + "he".concat("llo").equals(h));
    String all = "";
    for (int k = 0; k < 5; k++) all += k;
    System.out.println(all + " " + Integer.toString(Integer.MIN_VALUE) + " " + Long.toString(Long.MAX_VALUE) + " "
                       + Integer.parseInt("-2147483648") + " " + Integer.toHexString(255) + " "
                       + Integer.toHexString(-1));
    char[] chars = {'a', 'b', 'c'};
    System.out.println(String.valueOf(chars) + String.valueOf(3.0) + String.valueOf(false) + String.valueOf('q'));
    StringBuffer ins = new StringBuffer("ac");
    ins.insert(1, "b");
    ins.setCharAt(0, 'A');
    System.out.println(ins + " " + ins.charAt(2));
  }
}
