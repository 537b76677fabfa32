// A conditional whose condition is itself a conditional with a constant
// arm, (c ? false : d) ? x : y, compiles to a jump that lands on the else
// arm's value.  Of a long or double value there, only the value and not
// its upper half went along with the jump's saved stack, and the join of
// the arms read a value where none was: natc refused the method.  The
// program compiles under option set default.
public class WideArmAtJumpTarget {
  static short t2 = 5;
  static long s2 = 40;
  static float f = 2.5f;
  static long lv = 7L;
  static double dv = 0.5d;

  static void show(String s, double d) {
    System.out.println(s + " " + d);
  }

  static void show(String s, long v) {
    System.out.println(s + " " + v);
  }

  static void run(int i, long l, double d) {
    double a = ((t2 >= ((short) 21571)) ? false : ((s2 >> 2) == 2.5f)) ? (-1.0d) : 65536.0d;
    show("dconst", a);
    long b = ((t2 >= ((short) 21571)) ? false : (f == 2.5f)) ? (-1L) : 65536L;
    show("lconst", b);
    a = ((t2 >= ((short) 21571)) ? false : (f == 2.5f)) ? dv : (dv * 3);
    show("dfield", a);
    b = ((t2 >= ((short) 21571)) ? false : (f == 2.5f)) ? lv : (lv + 9);
    show("lfield", b);
    a = (i > 2 ? false : (l == 3L)) ? d : l;
    show("local", a);
    b = (i > 2 ? true : (l == 3L)) ? (l + i) : (l - i);
    show("sum", b);
    a = (i > 2 ? false : (i < 0 ? true : d > 1.0)) ? (d * 2) : (d + 1);
    show("nested", a);
    show("int", ((t2 >= ((short) 21571)) ? false : (f == 2.5f)) ? (-1) : 65536);
    lv += ((i > 2) ? false : (l == 3L)) ? l : 100L;
    show("compound", lv);
  }

  public static void main(String[] args) {
    run(1, 3L, 4.5d);
    run(3, 3L, 4.5d);
    run(-1, 2L, 0.25d);
    t2 = 30000;
    f = 1.5f;
    s2 = 10;
    run(0, 3L, 1.5d);
  }
}
