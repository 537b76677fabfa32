// Switches of every shape: dense ranges (a jump table), sparse values far
// apart, ranges with holes, negative and extreme case values, switches on
// char, byte and short, fall-through chains, default first, in the middle
// and missing, nested switches, switches in loops with break and continue,
// and a switch whose value comes from a call.
public class SwitchShapes {
  static int dense(int x) {
    switch (x) {
      case 0: return 100;
      case 1: return 101;
      case 2: return 102;
      case 3: return 103;
      case 4: return 104;
      case 5: return 105;
      case 6: return 106;
      case 7: return 107;
      default: return -1;
    }
  }

  static int holes(int x) {
    switch (x) {
      case 1: case 2: case 4: case 5: case 7: case 8: case 10: case 13: case 14: case 15:
        return 10 * x;
      default:
        return -1;
    }
  }

  static String sparse(int x) {
    switch (x) {
      case Integer.MIN_VALUE: return "min";
      case -1000000: return "-1e6";
      case -1: return "minus one";
      case 0: return "zero";
      case 17: return "seventeen";
      case 4096: return "4k";
      case 1000000007: return "prime";
      case Integer.MAX_VALUE: return "max";
      default: return "other";
    }
  }

  static String fall(int x) {
    StringBuffer b = new StringBuffer();
    switch (x) {
      default:
        b.append("d");
      case 1:
        b.append("1");
      case 2:
        b.append("2");
        break;
      case 3:
        b.append("3");
      case 4: {
        b.append("4");
        if (x == 4) break;
        b.append("!");
      }
      case 5:
        b.append("5");
    }
    return b.toString();
  }

  static int chars(char c) {
    switch (c) {
      case 'a': case 'e': case 'i': case 'o': case 'u': return 1;
      case ' ': return 0;
      case '\uffff': return 9;
      case 'z': return 26;
    }
    return c >= '0' && c <= '9' ? 2 : 3;
  }

  static int bytes(byte b) {
    switch (b) {
      case -128: return 1;
      case -1: return 2;
      case 127: return 3;
      default: return b < 0 ? 4 : 5;
    }
  }

  static int shorts(short s) {
    switch (s) {
      case -32768: return -2;
      case 32767: return 2;
      case 300: case 301: case 303: return 3;
      default: return 0;
    }
  }

  static String nested(int a, int b) {
    switch (a) {
      case 0:
        switch (b) {
          case 0: return "00";
          case 1: return "01";
          default: return "0?";
        }
      case 1:
        switch (b * 2) {
          case 2: return "11";
          case 4: break;
          default: return "1?";
        }
        return "12";
      default:
        return "??";
    }
  }

  static int next = 0;

  static int counter() {
    return next++ % 6;
  }

  public static void main(String[] args) {
    StringBuffer b = new StringBuffer();
    for (int i = -2; i <= 17; i++) b.append(i).append('=').append(dense(i)).append('/').append(holes(i)).append(' ');
    System.out.println(b);
    int[] values = {Integer.MIN_VALUE, -1000000, -999999, -1, 0, 1, 17, 4095, 4096, 1000000007, Integer.MAX_VALUE,
                    Integer.MAX_VALUE - 1};
    for (int i = 0; i < values.length; i++) System.out.println(values[i] + " " + sparse(values[i]));
    for (int i = 0; i <= 6; i++) System.out.print(fall(i) + " ");
    System.out.println();
    String text = "quiz on 7 zebras\uffff";
    int sum = 0;
    for (int i = 0; i < text.length(); i++) sum = sum * 3 + chars(text.charAt(i));
    System.out.println("chars " + sum);
    byte[] bs = {-128, -127, -1, 0, 1, 126, 127};
    for (int i = 0; i < bs.length; i++) System.out.print(bytes(bs[i]));
    short[] ss = {-32768, -32767, 299, 300, 301, 302, 303, 32767};
    for (int i = 0; i < ss.length; i++) System.out.print(" " + shorts(ss[i]));
    System.out.println();
    for (int a = 0; a < 3; a++)
      for (int c = 0; c < 4; c++) System.out.print(nested(a, c) + " ");
    System.out.println();
    int evens = 0, odds = 0, stopped = -1;
    loop:
    for (int i = 0; i < 100; i++) {
      switch (i % 5) {
        case 0:
          evens++;
          continue;
        case 3:
          if (i > 40) {
            stopped = i;
            break loop;
          }
          break;
        default:
          odds += i;
      }
      odds++;
    }
    System.out.println("loop " + evens + " " + odds + " " + stopped);
    StringBuffer calls = new StringBuffer();
    for (int i = 0; i < 8; i++) {
      switch (counter()) {
        case 0: calls.append('a'); break;
        case 2: calls.append('c'); break;
        case 5: calls.append('f'); break;
        default: calls.append('-');
      }
    }
    System.out.println("calls " + calls + " " + next);
    long acc = 0;
    for (int i = 0; i < 64; i++) {
      switch (i & 7) {
        case 0: acc += i; break;
        case 1: acc -= i; break;
        case 2: acc *= 3; break;
        case 3: acc ^= i << 20; break;
        case 4: acc >>= 1; break;
        case 5: acc |= 1L << i; break;
        case 6: acc = ~acc; break;
        case 7: acc += acc; break;
      }
    }
    System.out.println("acc " + acc);
  }
}
