// Kernel: string building (numbers appended to a buffer, the length kept).
public class StringBuild {
  static int build(int count) {
    StringBuffer b = new StringBuffer();
    for (int i = 0; i < count; i++) {
      b.append(i);
      b.append(',');
    }
    String s = b.toString();
    return s.length() + s.charAt(s.length() / 2);
  }

  public static void main(String[] args) {
    int total = 0;
    for (int round = 0; round < 20; round++) total += build(20000 + round);
    System.out.println(total);
  }
}
