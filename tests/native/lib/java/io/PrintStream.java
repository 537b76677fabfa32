package java.io;

// Output to standard output or standard error, through one native method
// of the run time of the tests that writes characters.
public class PrintStream {
  private final int fd;

  public PrintStream(int fd) {
    this.fd = fd;
  }

  private static native void write0(int fd, char[] chars, int offset, int count);

  public void print(String s) {
    if (s == null) s = "null";
    char[] c = s.toCharArray();
    write0(fd, c, 0, c.length);
  }

  public void print(char c) {
    char[] one = new char[1];
    one[0] = c;
    write0(fd, one, 0, 1);
  }

  public void print(Object o) {
    print(String.valueOf(o));
  }

  public void print(boolean b) {
    print(String.valueOf(b));
  }

  public void print(int i) {
    print(String.valueOf(i));
  }

  public void print(long l) {
    print(String.valueOf(l));
  }

  public void print(double d) {
    print(String.valueOf(d));
  }

  public void print(float f) {
    print(String.valueOf(f));
  }

  public void print(char[] chars) {
    write0(fd, chars, 0, chars.length);
  }

  public void println() {
    print('\n');
  }

  public void println(String s) {
    print(s);
    println();
  }

  public void println(char c) {
    print(c);
    println();
  }

  public void println(Object o) {
    print(o);
    println();
  }

  public void println(boolean b) {
    print(b);
    println();
  }

  public void println(int i) {
    print(i);
    println();
  }

  public void println(long l) {
    print(l);
    println();
  }

  public void println(double d) {
    print(d);
    println();
  }

  public void println(float f) {
    print(f);
    println();
  }

  public void println(char[] chars) {
    print(chars);
    println();
  }

  public void flush() {}
}
