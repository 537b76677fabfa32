package p2;

public class D extends C {
  public String two(int v) { return "D"; }
  public String over(long v) { return "D"; }
}
