package desc;

// A subclass of java/lang/ref/Reference: the collector skips the referent.
public class MyRef extends java.lang.ref.Reference {
  Object extra;
  MyRef(Object referent) { super(referent); }
}
