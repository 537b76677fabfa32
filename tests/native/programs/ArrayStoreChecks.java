// Reference stores into arrays are checked against the array's element
// type at run time: an Object[] that is a String[] refuses an Integer
// (ArrayStoreException, the value's class name as the message), the
// element stays as it was; null is always stored; classes deep in a
// hierarchy, interfaces and arrays of arrays as element types.
interface Shape {
  int corners();
}

interface Polygon extends Shape {}

class Tri implements Polygon {
  public int corners() {
    return 3;
  }
}

class Blob implements Shape {
  public int corners() {
    return 0;
  }
}

class L1 {}

class L2 extends L1 {}

class L3 extends L2 {}

class L4 extends L3 {}

class L5 extends L4 {}

class L6 extends L5 {}

class L7 extends L6 {}

class L8 extends L7 {}

class Sibling7 extends L6 {}

public class ArrayStoreChecks {
  static int stored, refused;

  // One store through the static type Object[], whatever the array is.
  static void put(String what, Object[] a, int i, Object v) {
    Object before = a[i];
    try {
      a[i] = v;
      stored++;
      System.out.println(what + ": stored " + (a[i] == v));
    } catch (ArrayStoreException e) {
      refused++;
      System.out.println(what + ": ArrayStoreException " + e.getMessage() + " kept " + (a[i] == before));
    }
  }

  static L1[] deep(int which) {
    switch (which) {
      case 0: return new L7[2];
      case 1: return new L4[2];
      default: return new L8[2];
    }
  }

  // The store happens inside a callee; the exception passes two frames.
  static void storeDeep(L1[] a, L1 v) {
    a[1] = v;
  }

  static int outer(L1[] a, L1 v) {
    try {
      storeDeep(a, v);
      return 1;
    } finally {
      stored += 100;
    }
  }

  static String concatInto(String[] s) {
    for (int i = 0; i < s.length; i++) s[i] += "!" + i;
    return s[0] + s[1];
  }

  public static void main(String[] args) {
    Object[] strings = new String[2];
    put("String[] <- Integer", strings, 0, new Integer(1));
    put("String[] <- String", strings, 0, "text");
    put("String[] <- null", strings, 0, null);
    put("String[] <- StringBuffer", strings, 1, new StringBuffer("sb"));

    for (int w = 0; w < 3; w++) {
      L1[] a = deep(w);
      put("deep " + w + " <- L7", a, 0, new L7());
      put("deep " + w + " <- L8", a, 0, new L8());
      put("deep " + w + " <- Sibling7", a, 1, new Sibling7());
      put("deep " + w + " <- L3", a, 1, new L3());
      put("deep " + w + " <- Object", a, 1, new Object());
      try {
        System.out.println("outer " + outer(a, new Sibling7()));
      } catch (ArrayStoreException e) {
        System.out.println("outer: ArrayStoreException " + e.getMessage());
      }
    }

    Object[] shapes = new Shape[3];
    put("Shape[] <- Tri", shapes, 0, new Tri());
    put("Shape[] <- Blob", shapes, 1, new Blob());
    put("Shape[] <- L1", shapes, 2, new L1());
    Object[] polygons = new Polygon[2];
    put("Polygon[] <- Tri", polygons, 0, new Tri());
    put("Polygon[] <- Blob", polygons, 1, new Blob());
    Shape[] direct = new Polygon[1];
    try {
      direct[0] = new Blob();
      System.out.println("Polygon[] as Shape[] <- Blob: stored");
    } catch (ArrayStoreException e) {
      System.out.println("Polygon[] as Shape[] <- Blob: ArrayStoreException " + e.getMessage());
    }
    int corners = 0;
    for (int i = 0; i < shapes.length; i++)
      if (shapes[i] != null) corners += ((Shape) shapes[i]).corners();
    System.out.println("corners " + corners);

    Object[][] grid = new String[2][];
    put("String[][] <- String[]", grid, 0, new String[] {"a", "b"});
    put("String[][] <- Object[]", grid, 1, new Object[1]);
    put("String[][] <- Integer[]", grid, 1, new Integer[1]);
    Object[] ints2 = new int[2][];
    put("int[][] <- int[]", ints2, 0, new int[3]);
    put("int[][] <- long[]", ints2, 1, new long[3]);
    put("int[][] <- int[][]", ints2, 1, new int[1][1]);
    Object[] objs2 = new Object[3][];
    put("Object[][] <- String[]", objs2, 0, new String[1]);
    put("Object[][] <- int[][]", objs2, 1, new int[1][]);
    put("Object[][] <- int[]", objs2, 2, new int[1]);
    put("Object[][] <- String", objs2, 2, "flat");
    Object[] cloneables = new Cloneable[2];
    put("Cloneable[] <- int[]", cloneables, 0, new int[2]);
    put("Cloneable[] <- String", cloneables, 1, "s");
    Object[] anything = new Object[3];
    put("Object[] <- int[]", anything, 0, new int[1]);
    put("Object[] <- L8", anything, 1, new L8());
    put("Object[] <- Object[][]", anything, 2, new Object[1][1]);

    Object[] made = new Object[] {"x", new Integer(5), null, new L2()};
    System.out.println("aggregate " + made.length + " " + made[0] + " " + made[1]);
    Object[] viaTemp = new L4[] {new L5(), new L7(), null};
    put("L4[] aggregate <- L2", viaTemp, 2, new L2());
    String[] words = {"one", "two"};
    System.out.println("concat " + concatInto(words));

    System.out.println("stored " + stored + " refused " + refused);
  }
}
