// A field or element read through a variable in a register that the
// selector folds into a later operand (a pushed argument, a memory operand
// of an arithmetic instruction, an x87 operand), with loads of other
// variables evaluated between the read's place and that operand: the
// register must hold the reference up to the operand.  Widened arguments,
// stores used as arguments, calls before try blocks, loops, and an int
// element added by the x87 beside a long converted through EDX:EAX.
public class FoldedLoadsBesideLoads {
  static long[] la = {11L, 12L, 13L};
  static int[] ia = {3, 4, 5, 6};
  static Node head = new Node(1);
  static Node other = new Node(2);
  static long big = 1L << 40;
  static int count = 0;

  static class Node {
    char c;
    short s;
    int v;
    Node next;

    Node(int v) {
      this.v = v;
      this.c = (char) ('a' + v);
      this.s = (short) (-v);
    }

    Node(Node n, long w) {
      this.v = n.v + (int) w;
      this.c = n.c;
    }

    int take(int a, Node n, short b) {
      count++;
      return a * 100 + (n == null ? -1 : n.v) * 10 + b;
    }
  }

  // The array's length pushed after a load of another static and a widened
  // char read.
  static int lengthBesideWidened(Node n) {
    int r = new Node(new Node(3), (other.c = n.c)).take(0, null, (short) 0);
    return r + n.take(la.length, other, (short) n.c);
  }

  // The same before a try block whose handler reads the array again.
  static int lengthBeforeTry(Node n) {
    int r = 0;
    try {
      r = head.take(la.length, other, (short) n.c);
    } catch (NullPointerException e) {
      System.arraycopy(la, 0, la, 0, 0);
      r = -1;
    } catch (RuntimeException e) {
      r = -2;
    }
    return r;
  }

  // A store used as an argument between the element's read and its push.
  static long elementBesideStore(Node n, int i) {
    return sum3(ia[i], (n.v = ia[i + 1]), other.s);
  }

  static long sum3(int a, int b, long c) {
    return a * 10000L + b * 100L + c;
  }

  // In a loop: the field of a register variable pushed after loads of
  // other fields.
  static int inLoop(Node n, int times) {
    int t = 0;
    for (int i = 0; i < times; i++) {
      t += n.take(n.next == null ? ia.length : n.next.v, other, (short) (i + n.c));
      if (i == 1) n.next = other;
    }
    return t;
  }

  // An int element the x87 adds from memory, beside a long converted to
  // double through EDX:EAX.
  static double elementBesideLong(int[] q, long y) {
    return g() + (q[1] + (double) y);
  }

  static double staticElementBesideLong() {
    return Math.max(0.5d, 0.25d) + (ia[0] + (2.0d * big));
  }

  static double g() {
    return 1.5d;
  }

  // A null array whose length is pushed: the exception must come from the
  // length's read, after the other arguments were evaluated.
  static String nullLength(Node n) {
    long[] saved = la;
    la = null;
    try {
      return "length " + head.take(la.length, other, (short) n.c);
    } catch (NullPointerException e) {
      return "null array, count " + count;
    } finally {
      la = saved;
    }
  }

  public static void main(String[] args) {
    Node n = new Node(4);
    System.out.println("lengthBesideWidened " + lengthBesideWidened(n) + " " + other.c);
    System.out.println("lengthBeforeTry " + lengthBeforeTry(n));
    System.out.println("elementBesideStore " + elementBesideStore(n, 1) + " " + n.v);
    System.out.println("elementBesideStore " + elementBesideStore(new Node(7), 2));
    try {
      System.out.println("elementBesideStore " + elementBesideStore(n, 3));
    } catch (ArrayIndexOutOfBoundsException e) {
      System.out.println("elementBesideStore out of bounds, n.v " + n.v);
    }
    System.out.println("inLoop " + inLoop(new Node(5), 4));
    System.out.println("elementBesideLong " + elementBesideLong(new int[] {4, 5}, big));
    System.out.println("elementBesideLong " + elementBesideLong(new int[] {-7, Integer.MIN_VALUE}, -3L));
    System.out.println("staticElementBesideLong " + staticElementBesideLong());
    System.out.println(nullLength(n));
    System.out.println("count " + count);
  }
}
