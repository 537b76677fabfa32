// What benchmark programs take from System and String besides output: a
// clock that moves forward as the program works (currentTimeMillis and
// nanoTime, the one in step with the other), system properties (the keys
// asked for are set neither under java nor here: null, or the default
// given; java's exceptions for a null or empty key), and equalsIgnoreCase.
public class LangSystem {
  static int work(int n) {
    int h = 1;
    for (int i = 0; i < n; i++) h = h * 31 + (i ^ (h >>> 7));
    return h;
  }

  public static void main(String[] args) {
    long m0 = System.currentTimeMillis(), n0 = System.nanoTime();
    int h = 0;
    long n1 = n0;
    // Work until the clock has moved by 20 ms.
    for (int round = 0; round < 100000 && n1 - n0 < 20000000L; round++) {
      h += work(100000);
      n1 = System.nanoTime();
    }
    long m1 = System.currentTimeMillis();
    System.out.println("nanoTime moved: " + (n1 - n0 >= 20000000L) + " millis moved: " + (m1 - m0 >= 10)
                       + " in step: " + (Math.abs((m1 - m0) - (n1 - n0) / 1000000) <= 50) + " " + (h != 1));
    long last = System.nanoTime();
    boolean forward = true;
    for (int i = 0; i < 1000; i++) {
      long now = System.nanoTime();
      if (now < last) forward = false;
      last = now;
    }
    System.out.println("never backwards: " + forward);
    String[] keys = {"natcomp.test", "x", "LangSystem"};
    for (int i = 0; i < keys.length; i++)
      System.out.println(keys[i] + " " + (System.getProperty(keys[i]) == null ? "unset" : "set") + " "
                         + System.getProperty(keys[i] + ".none", "default"));
    try {
      System.getProperty(null);
    } catch (NullPointerException e) {
      System.out.println("null key: " + e.getMessage());
    }
    try {
      System.getProperty("", "d");
    } catch (IllegalArgumentException e) {
      System.out.println("empty key: " + e.getMessage());
    }
    String[][] pairs = {{"abc", "ABC"}, {"abc", "abd"}, {"", ""}, {"a", ""}, {"Straße", "STRASSE"}, {"ÀÉ", "àé"},
                        {"Hello World", "hELLO wORLD"}, {"x", null}};
    for (int i = 0; i < pairs.length; i++)
      System.out.println("\"" + pairs[i][0] + "\" \"" + pairs[i][1] + "\" " + pairs[i][0].equalsIgnoreCase(pairs[i][1]));
  }
}
