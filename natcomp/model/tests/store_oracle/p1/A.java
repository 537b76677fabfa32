package p1;

public class A implements I1 {
  public int x;
  protected long y;
  static int sx;
  public String run() { return "A"; }
  String pkg() { return "A"; }
  protected String prot(long v) { return "A"; }
  public String over(int v) { return "A"; }
  public String over(long v) { return "A"; }
  public String over(String v) { return "A"; }
  private String priv() { return "A"; }
  public static String st() { return "A"; }
  public Object get() { return "A"; }
}
