// Ladders of if/else-if over String.equals that return constants, called
// in loops whose counter and bound live across the call, their results
// appended to a StringBuffer (the loop must keep its counter where the
// callee cannot overwrite it).  A loop that runs away stops at a length no
// right run reaches, so that it cannot fill the memory.
public class StringLadder {
  static int code(String cmd) {
    if (cmd.equals("add")) return 1;
    else if (cmd.equals("sub")) return 2;
    return 0;
  }

  static int longLadder(String s) {
    if (s.equals("a")) return 10;
    else if (s.equals("bb")) return 20;
    else if (s.equals("ccc")) return 30;
    else if (s.equals("")) return 40;
    else if (s.length() > 5) return 50;
    else return -1;
  }

  static String name(int c) {
    if (c == 1) return "one";
    else if (c == 2) return "two";
    else if (c == 0) return "zero";
    return "many";
  }

  static boolean known(String s) {
    return s.equals("add") || s.equals("sub") || s.equals("mul");
  }

  public static void main(String[] args) {
    String[] cs = {"add", "sub", "mul"};
    StringBuffer sb = new StringBuffer();
    for (int i = 0; i < cs.length && sb.length() < 100; i++) sb.append(code(cs[i]));
    System.out.println(sb.toString());

    String[] ls = {"a", "bb", "ccc", "", "longer!", "dd", "a", "ccc"};
    StringBuffer sb2 = new StringBuffer();
    int sum = 0;
    for (int i = 0; i < ls.length && sb2.length() < 100; i++) {
      int v = longLadder(ls[i]);
      sum += v;
      sb2.append(v).append(',');
    }
    System.out.println(sb2.toString() + " sum " + sum);

    StringBuffer sb3 = new StringBuffer();
    for (int i = cs.length - 1; i >= 0 && sb3.length() < 100; i--)
      sb3.append(name(code(cs[i]))).append(i).append(known(cs[i]) ? "+" : "-");
    sb3.append(name(7)).append(known("div"));
    System.out.println(sb3.toString());

    int n = 0;
    for (int k = 0; k < 3; k++)
      for (int j = 0; j < cs.length; j++)
        n = n * 3 + code(cs[j]) + k;
    System.out.println("n " + n);
  }
}
