// Found by tools/randjava (seed 9 at full size, option set default.): an
// element of a null array whose index has a side effect: java evaluates
// the index (and its side effect) before it throws NullPointerException,
// natcomp threw first and skipped the index.  The other cases keep the
// order of an element access: the array, the index, for a store the value,
// then the checks of the array (null) and of the index (bounds).  An index
// that throws throws its own exception, an index that writes the array
// variable leaves the element of the old array, and an index that starts
// a class initialiser runs it before the array's exception.
public class NullArrayIndexSideEffect {
  static int[] a;
  static int[] b = new int[1];
  static int[][] rows = new int[2][];
  static long[] la;
  static Object[] oa;
  static int n;
  static int zero;
  static StringBuffer log = new StringBuffer();

  static class Late {
    static int x = init();

    static int init() {
      log.append('L');
      return 0;
    }
  }

  static int side() {
    n++;
    log.append('i');
    return 0;
  }

  static int big() {
    log.append('I');
    return 7;
  }

  static int val() {
    log.append('v');
    return 5;
  }

  static int[] arr() {
    log.append('a');
    return a;
  }

  static int[] arrB() {
    log.append('a');
    return b;
  }

  static int swap() {
    log.append('s');
    a = b;
    return 0;
  }

  static void show(String what) {
    System.out.println(what + " " + log);
    log.setLength(0);
  }

  public static void main(String[] args) {
    try {
      int v = a[side()];
      System.out.println("read " + v);
    } catch (NullPointerException e) {
      show("load npe");
    }
    try {
      rows[0][side()] = 5;
    } catch (NullPointerException e) {
      show("store npe");
    }
    try {
      a[side()] += 3;
    } catch (NullPointerException e) {
      show("compound npe");
    }
    try {
      a[side()]++;
    } catch (NullPointerException e) {
      show("increment npe");
    }
    try {
      arr()[side()] = val();
    } catch (NullPointerException e) {
      show("store value npe");
    }
    try {
      arrB()[big()] = val();
    } catch (ArrayIndexOutOfBoundsException e) {
      show("store value out of range");
    }
    try {
      arr()[big()] = val();
    } catch (NullPointerException e) {
      show("store value null and out of range");
    }
    try {
      int v = arr()[big()];
      System.out.println("read " + v);
    } catch (NullPointerException e) {
      show("load null and out of range");
    }
    try {
      b[side() + 5] = val();
    } catch (ArrayIndexOutOfBoundsException e) {
      show("store out of range");
    }
    try {
      b[side() + 5] += val();
    } catch (ArrayIndexOutOfBoundsException e) {
      show("compound out of range");
    }
    try {
      int v = a[1 / zero];
      System.out.println("read " + v);
    } catch (ArithmeticException e) {
      show("load index divides by zero");
    } catch (NullPointerException e) {
      show("load index divides by zero: npe");
    }
    try {
      int v = a[b[3]];
      System.out.println("read " + v);
    } catch (ArrayIndexOutOfBoundsException e) {
      show("load index out of range");
    } catch (NullPointerException e) {
      show("load index out of range: npe");
    }
    try {
      a[b[3]] = 1;
    } catch (ArrayIndexOutOfBoundsException e) {
      show("store index out of range");
    } catch (NullPointerException e) {
      show("store index out of range: npe");
    }
    try {
      la[side()] += 1L;
    } catch (NullPointerException e) {
      show("long compound npe");
    }
    try {
      Object o = oa[side()];
      System.out.println("read " + o);
    } catch (NullPointerException e) {
      show("reference load npe");
    }
    try {
      oa[side()] = "x";
    } catch (NullPointerException e) {
      show("reference store npe");
    }
    try {
      rows[side()][side()] = 1;
    } catch (NullPointerException e) {
      show("inner store npe");
    }
    int[] local = null;
    try {
      int v = local[side()];
      System.out.println("read " + v);
    } catch (NullPointerException e) {
      show("local load npe");
    }
    try {
      local[(local = b)[0]] = 2;
    } catch (NullPointerException e) {
      show("local written by its index npe");
    }
    try {
      int v = a[swap()];
      System.out.println("read " + v);
    } catch (NullPointerException e) {
      show("static written by its index npe");
    }
    a = null;
    try {
      a[swap()] += 1;
    } catch (NullPointerException e) {
      show("static written by its index, compound npe");
    }
    a = null;
    try {
      int v = a[Late.x];
      System.out.println("read " + v);
    } catch (NullPointerException e) {
      show("class initialised by the index npe");
    }
    System.out.println("n=" + n + " b[0]=" + b[0]);
  }
}
