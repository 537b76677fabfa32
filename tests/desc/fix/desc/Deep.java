package desc;

// Eight levels below Object: two of them beyond the six display words.
public class Deep {
  public static class L1 { int f1; }
  public static class L2 extends L1 { }
  public static class L3 extends L2 { }
  public static class L4 extends L3 { }
  public static class L5 extends L4 { }
  public static class L6 extends L5 { }
  public static class L7 extends L6 { }
  public static class L8 extends L7 { long f8; }
}
