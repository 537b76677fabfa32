// A conditional expression whose arms are references of different classes
// has the type of their common superclass: calls on it dispatch on the
// object it yields, and stores of it into an array whose element type is
// narrower (an Integer[] or a String[] seen as Object[]) are checked
// whichever arm yields the value.
class Shape {
  String name() {
    return "shape";
  }
}

final class Square extends Shape {
  String name() {
    return "square";
  }
}

final class Circle extends Shape {
  String name() {
    return "circle";
  }
}

public class ConditionalTypes {
  static Object pick(boolean c, int v) {
    return c ? (Object) ("s" + v) : new Integer(v);
  }

  static String store(Object[] array, boolean c, int v) {
    try {
      array[0] = c ? (Object) ("s" + v) : new Integer(v);
      return "stored " + array[0];
    } catch (ArrayStoreException e) {
      return "ASE";
    }
  }

  public static void main(String[] args) {
    boolean yes = args.length == 0;
    boolean no = !yes;
    System.out.println((no ? (Object) "s" : new Integer(7)).toString() + " " + (yes ? (Object) "s" : new Integer(7)));
    System.out.println((no ? (Object) "abc" : new Integer(8)).hashCode() + " " + (yes ? (Object) "a" : new Integer(8)).hashCode());
    System.out.println((no ? new Square() : (Shape) new Circle()).name() + " " + (yes ? new Square() : (Shape) new Circle()).name());
    System.out.println(pick(yes, 1) + " " + pick(no, 2));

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
    System.out.println("Integer[] " + stored + " " + refused + " " + numbers[0] + numbers[1] + numbers[2] + numbers[3] + numbers[4]);

    Object[] strings = new String[1];
    System.out.println("String[] " + store(strings, yes, 1) + " " + store(strings, no, 2));
    String[] direct = new String[1];
    Object[] alias = direct;
    for (int k = 0; k < 2; k++) {
      try {
        alias[0] = k == 0 ? (Object) "x" : new Integer(k);
        System.out.println("alias stored " + direct[0]);
      } catch (ArrayStoreException e) {
        System.out.println("alias ASE " + direct[0]);
      }
    }
    Shape[] squares = new Square[1];
    for (int k = 0; k < 2; k++) {
      try {
        squares[0] = k == 0 ? new Square() : (Shape) new Circle();
        System.out.println("Square[] stored " + squares[0].name());
      } catch (ArrayStoreException e) {
        System.out.println("Square[] ASE " + squares[0].name());
      }
    }
  }
}
