package java.lang.ref;

public class ReferenceQueue {
  public ReferenceQueue() {}
}
