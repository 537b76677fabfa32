// A compound assignment to a field whose right side assigns the same field
// without using the assignment's value ((t0 |= true) || true keeps only its
// store): the outer compound's load of the field, read before the inner
// store, was taken for the old value of an increment, and the class was
// refused.
public class CompoundOverUnusedFieldStore {
  static boolean t0;

  static void mixz(boolean b) {
    System.out.println(b);
  }

  public static void main(String[] a) {
    mixz(t0 &= ((t0 |= true) || true));
    System.out.println(t0);
  }
}
