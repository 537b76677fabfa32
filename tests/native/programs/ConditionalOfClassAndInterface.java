// Conditional expressions whose arms are of a class and of an interface
// type, used where nothing converts the conditional to a type of its own:
// compared with null and with other references, tested with instanceof,
// locked, and as a statement's condition.
public class ConditionalOfClassAndInterface {
  interface Shape { String name(); }
  static class Box { public String toString() { return "box"; } }
  static class Circle implements Shape { public String name() { return "circle"; } public String toString() { return "circle"; } }

  static Shape shape = new Circle();
  static Box box = new Box();

  static boolean isNull(int k) {
    return (k >= 0 ? (Object) box : (Object) shape) == null;
  }

  static boolean same(int k, Object o) {
    return (k >= 0 ? (Object) box : (Object) shape) == o;
  }

  static boolean isCircle(int k) {
    return (k >= 0 ? (Object) box : (Object) shape) instanceof Circle;
  }

  static int locked(int k) {
    synchronized (k >= 0 ? (Object) box : (Object) shape) {
      return k * 2;
    }
  }

  static String describe(int k) {
    if ((k >= 0 ? (Object) shape : (Object) box) != null) return "set";
    return "unset";
  }

  public static void main(String[] args) {
    for (int round = 0; round < 3; round++) {
      for (int k = -1; k <= 1; k += 2) {
        System.out.println(round + " " + k + ": " + isNull(k) + " " + same(k, box) + " " + same(k, shape) + " "
            + isCircle(k) + " " + (shape == null || box == null ? 0 : locked(k)) + " " + describe(k));
      }
      if (round == 0) shape = null;
      if (round == 1) { shape = new Circle(); box = null; }
    }
  }
}
