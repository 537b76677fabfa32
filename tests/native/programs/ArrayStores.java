// Array store checks: every reference stored into an array is checked
// against the array's run-time element type.  Covariant arrays (a String[]
// seen as Object[]), element types that are classes deep in a hierarchy,
// interfaces and arrays, null stores (always allowed), stores through
// helper methods and in loops, the array left unchanged by a refused store,
// and the exceptions' class and message.
interface Animal {}

class Beast implements Animal {}

class Cat extends Beast {}

class Lion extends Cat {}

class Dog extends Beast {}

class L1 {}

class L2 extends L1 {}

class L3 extends L2 {}

class L4 extends L3 {}

class L5 extends L4 {}

class L6 extends L5 {}

class L7 extends L6 {}

class L7b extends L6 {}

public class ArrayStores {
  static String store(Object[] array, int index, Object value) {
    try {
      array[index] = value;
      return "ok";
    } catch (ArrayStoreException e) {
      return "ASE(" + e.getMessage() + ")";
    } catch (ArrayIndexOutOfBoundsException e) {
      return "AIOOBE";
    }
  }

  static String name(Object o) {
    return o == null ? "null" : o.getClass().getName();
  }

  public static void main(String[] args) {
    Object[] strings = new String[3];
    System.out.println("String[] <- String " + store(strings, 0, "s"));
    System.out.println("String[] <- Integer " + store(strings, 1, new Integer(1)));
    System.out.println("String[] <- null " + store(strings, 1, null));
    System.out.println("String[] <- Object " + store(strings, 2, new Object()));
    System.out.println("String[] <- StringBuffer " + store(strings, 2, new StringBuffer("b")));
    System.out.println("String[] index " + store(strings, 3, "x"));
    System.out.println("contents " + strings[0] + " " + strings[1] + " " + strings[2]);

    Object[] cats = new Cat[4];
    Object[] values = {new Cat(), new Lion(), new Dog(), new Beast(), null, "cat"};
    StringBuffer b = new StringBuffer("Cat[]:");
    for (int i = 0; i < values.length; i++) b.append(' ').append(name(values[i])).append('=')
                                             .append(store(cats, i % 4, values[i]));
    System.out.println(b);
    Animal[] animals = new Beast[2];
    Object[] asObjects = animals;
    System.out.println("Beast[] as Animal[] <- Dog " + store(asObjects, 0, new Dog()) + " <- String "
                       + store(asObjects, 1, "no") + " " + name(animals[0]));
    Object[] byInterface = new Animal[2];
    System.out.println("Animal[] <- Lion " + store(byInterface, 0, new Lion()) + " <- Integer "
                       + store(byInterface, 1, new Integer(3)));

    Object[] deep = new L7[1];
    Object[] candidates = {new L7(), new L7b(), new L6(), new L1(), null};
    for (int i = 0; i < candidates.length; i++)
      System.out.println("L7[] <- " + name(candidates[i]) + " " + store(deep, 0, candidates[i]));
    Object[] mid = new L4[1];
    for (int i = 0; i < candidates.length; i++)
      System.out.println("L4[] <- " + name(candidates[i]) + " " + store(mid, 0, candidates[i]));

    Object[] rows = new int[2][];
    System.out.println("int[][] <- int[] " + store(rows, 0, new int[3]) + " <- long[] " + store(rows, 1, new long[1])
                       + " <- Object " + store(rows, 1, new Object()) + " <- int[][] " + store(rows, 1, new int[1][1]));
    Object[] objectRows = new Object[2][];
    System.out.println("Object[][] <- String[] " + store(objectRows, 0, new String[1]) + " <- int[] "
                       + store(objectRows, 1, new int[1]) + " <- Object[][] " + store(objectRows, 1, new Object[1][1]));
    Object[] plain = new Object[3];
    System.out.println("Object[] <- anything " + store(plain, 0, new int[0]) + store(plain, 1, "x")
                       + store(plain, 2, new Cat[0]));
    Object[] cloneables = new Cloneable[2];
    System.out.println("Cloneable[] <- int[] " + store(cloneables, 0, new int[1]) + " <- String "
                       + store(cloneables, 1, "s"));

    Object[] numbers = new Integer[5];
    int stored = 0, refused = 0;
    for (int i = 0; i < 10; i++) {
      try {
        numbers[i % 5] = (i % 3 == 0) ? (Object) ("s" + i) : new Integer(i);
        stored++;
      } catch (ArrayStoreException e) {
        refused++;
      }
    }
    System.out.println("loop " + stored + " " + refused + " " + numbers[0] + numbers[1] + numbers[2] + numbers[3]
                       + numbers[4]);
    String[] direct = new String[1];
    Object[] alias = direct;
    try {
      alias[0] = new Integer(5);
      System.out.println("stored " + direct[0]);
    } catch (ArrayStoreException e) {
      System.out.println("direct " + e.getClass().getName() + " " + e.getMessage() + " " + direct[0]);
    }
  }
}
