package p2;

public class C extends p1.B {
  public String pkg() { return "C"; }  // does not override the package-private p1.A.pkg
  public String run() { return "C"; }
  protected String prot(long v) { return "C"; }
  public String over(String v) { return "C"; }
  int z;
}
