package p1;

public class B extends A implements I2 {
  public long x;
  public String run() { return "B"; }
  public String over(int v) { return "B"; }
  public String two(int v) { return "B"; }
  String pkg() { return "B"; }
  public String get() { return "B"; }  // covariant: javac adds a bridge get()Object
  private String priv() { return "B"; }
}
