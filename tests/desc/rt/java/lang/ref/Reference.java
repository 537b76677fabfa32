package java.lang.ref;

public abstract class Reference {
  private Object referent;
  ReferenceQueue queue;
  Reference next;
  protected Reference(Object referent) { this.referent = referent; }
  public Object get() { return referent; }
  public void clear() { referent = null; }
}
