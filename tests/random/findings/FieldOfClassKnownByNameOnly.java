// Found by tools/randjava: seed 10692, features all, option set IRSTATOPT+IRCONSPROP+IRALLPROCS+FLATCHECK+INLINE+intrinsic-DECOMPAGR-genasserts+gensprintf+staticdebug+UseDbgInfo+gen_slimbin+.
// The anonymous class's field holding the captured buffer has a type the
// class uses in no other way, so its description was read only up to its
// name when the field check (FLATCHECK+) asked whether it is a subtype of
// the class: natcomp failed with an internal error on that walk.
public class FieldOfClassKnownByNameOnly {
  interface Keeper {
    void keep(Object[] into);
  }

  static class Holder {
    private final StringBuffer text;
    Holder(StringBuffer t) { text = t; }
    void put(Object[] into) { into[1] = text; }
  }

  public static void main(String[] args) {
    final StringBuffer b = new StringBuffer().append(12);
    Keeper k = new Keeper() {
      public void keep(Object[] into) { into[0] = b; }
    };
    Object[] a = new Object[2];
    k.keep(a);
    new Holder(new StringBuffer("x")).put(a);
    System.out.println(a[0] + " " + a[1]);
  }
}
