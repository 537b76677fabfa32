// Prefix and postfix increments and decrements of one local, field or array
// element used twice in one expression, as return values, arguments and
// array indices.
public class IncrementsInExpressions {
  static int sf;
  int f;

  static int postPre(int x) { return x++ + ++x; }
  static int postPreMinus(int x) { return x-- - --x; }
  static int prePost(int x) { return ++x + x++; }
  static int twoPosts(int x) { return x++ * x++; }
  static int twoPres(int x) { return --x * --x; }
  static int mixed(int x) { return x++ - x-- + ++x - --x + x; }
  static int byFive(int x) {
    x += 5;
    return x++ + (x += 5) + ++x;
  }
  static long longs(long x) { return x++ + ++x * 10 + x-- - --x; }
  static int shorts(short s) { return s++ + ++s + s; }
  static int bytes(byte b) { return b++ + ++b + b--; }
  static int chars(char c) { return c++ + ++c; }

  static int args(int a, int b, int c) { return a * 10000 + b * 100 + c; }

  static int asArgs(int x) { return args(x++, ++x, x--); }

  static int indices(int i) {
    int[] a = {10, 20, 30, 40, 50, 60};
    return a[i++] + a[++i] * 100 + a[i--] * 10000;
  }

  static int inLoop(int n) {
    int s = 0, x = 0;
    for (int k = 0; k < n; k++) s += x++ + ++x;
    return s * 1000 + x;
  }

  static int statics(int x) {
    sf = x;
    return sf++ + ++sf + sf-- * 3;
  }

  int fields(int x) {
    f = x;
    return f++ + ++f + f--;
  }

  static int elements(int x) {
    int[] a = {x, 0};
    return a[0]++ + ++a[0] + a[0]-- * 7 + --a[0];
  }

  static int conditional(int x) { return (x++ > 3 ? ++x : x--) + x; }

  // A value on the stack that reads the variable before an increment.
  static int readBefore(int x) { return x * 2 + ++x; }
  static int readBeforeMinus(int x) { return (x - 1) * 3 - --x * 5; }
  static int lengthBefore(int x) {
    int[] a = new int[x & 7];
    return a.length * 100 + (x += 7);
  }
  static int copyAcross(int n) {
    int[] a = new int[n], b = new int[n + 1];
    for (int k = 0; k <= n; k++) b[k] = k * k;
    int i = 0;
    for (int j = 0; j < n; j++) a[j] = b[++i] - b[i - 1];
    int s = 0;
    for (int j = 0; j < n; j++) s = s * 3 + a[j];
    return s;
  }

  // The results of a line, each appended by a call of its own.
  static StringBuffer line = new StringBuffer();

  static void v(int x) { line.append(' ').append(x); }

  static void end(String label) {
    System.out.println(label + line);
    line.setLength(0);
  }

  public static void main(String[] args) {
    int[] xs = {0, 1, -1, 7, 100, 0x7fffffff, 0x80000000};
    IncrementsInExpressions o = new IncrementsInExpressions();
    for (int i = 0; i < xs.length; i++) {
      int x = xs[i];
      line.append(longs(x)).append(' ').append(longs(x * 5000000000L));
      end(x + ":");
      v(postPre(x)); v(postPreMinus(x)); v(prePost(x)); v(twoPosts(x)); v(twoPres(x)); v(mixed(x)); v(byFive(x));
      end("  ");
      v(shorts((short) x)); v(bytes((byte) x)); v(chars((char) x));
      end("  narrow");
      v(readBefore(x)); v(readBeforeMinus(x)); v(lengthBefore(x)); v(copyAcross(x & 15));
      end("  before");
      v(asArgs(x)); v(statics(x)); v(o.fields(x)); v(elements(x)); v(conditional(x));
      end("  args, statics, fields, elements, conditional");
    }
    for (int i = 0; i < 4; i++) {
      v(indices(i));
      end("indices " + i + ":");
    }
    v(inLoop(10)); v(inLoop(0));
    end("loop");
    int y = 5;
    int z = y++ + ++y;
    int w = y-- - --y;
    v(y); v(z); v(w); v(y++ + y++ * --y); v(y);
    end("main");
  }
}
