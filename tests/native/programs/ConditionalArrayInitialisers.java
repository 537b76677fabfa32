// Conditional expressions whose arms are arrays with initialisers: the arm
// that falls into the join computes its array by statements, and its value
// must reach the join on its own path only.  Each arm taken in turn, in
// loops (where the variable's previous value is at hand), as arguments,
// nested, and with the initialiser in the first arm, the second or both;
// arms that make an object while another is being made, whose arguments
// wait in temporaries, so that the arm's jump lands on the object's code.
public class ConditionalArrayInitialisers {
  static int sum(short[] a) {
    int s = a.length * 1000;
    for (int i = 0; i < a.length; i++) s += a[i];
    return s;
  }

  static int sumInts(int[] a) {
    int s = a.length * 1000;
    for (int i = 0; i < a.length; i++) s += a[i];
    return s;
  }

  static short[] pick(boolean t) {
    return t ? new short[8] : new short[] {1, 2};
  }

  static Object[] objects(int k) {
    return k % 3 == 0 ? new Object[] {"a", null} : k % 3 == 1 ? new Object[1] : new String[] {"b", "c", "d"};
  }

  static class Holder {
    short[] a;

    Holder(short[] a) {
      this.a = a;
    }
  }

  static class Node {
    short[] a;
    Node next;

    Node(StringBuffer s, Node next, short[] a) {
      this.a = a;
      this.next = next;
    }
  }

  static StringBuffer text = new StringBuffer("7");

  public static void main(String[] args) {
    for (int k = 0; k < 4; k++) {
      boolean t = k % 2 == 0;
      boolean u = k < 2;
      short[] d = t ? new short[8] : new short[] {1, 2};
      System.out.println("fall " + sum(d));
      short[] e = t ? new short[] {3, 4, 5} : new short[6];
      System.out.println("first " + sum(e));
      int[] f = t ? new int[] {7} : new int[] {8, 9};
      System.out.println("both " + sumInts(f));
      int[] g = u ? (t ? new int[2] : new int[] {10, 11, 12}) : new int[] {13};
      System.out.println("nested " + sumInts(g));
      Holder h = new Holder(t ? new short[5] : new short[] {(short) k, 14});
      System.out.println("argument " + sum(h.a));
      System.out.println("call " + sum(pick(t)) + " " + objects(k).length);
      int n = (t ? new int[] {1, 2, 3} : new int[4]).length + (u ? new int[1] : new int[] {5, 6})[0];
      System.out.println("operands " + n);
      Node m = new Node(new StringBuffer("x"), t ? new Node(text, new Node(new StringBuffer(), null, new short[1]), new short[8])
          : new Node(text, new Node(new StringBuffer(), null, new short[1]), new short[] {256, 255, 27932, 12125}), new short[3]);
      System.out.println("objects " + sum(m.next.a) + " " + m.next.next.a.length);
    }
  }
}
