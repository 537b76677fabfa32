package java.lang;

public final class Boolean implements java.io.Serializable {
  public static final Boolean TRUE = new Boolean(true);
  public static final Boolean FALSE = new Boolean(false);

  private final boolean value;

  public Boolean(boolean value) {
    this.value = value;
  }

  // True for "true" in any case, false for everything else (null too).
  public Boolean(String s) {
    this(parse(s));
  }

  private static boolean parse(String s) {
    return s != null && s.equalsIgnoreCase("true");
  }

  public boolean booleanValue() {
    return value;
  }

  public static Boolean valueOf(boolean b) {
    return b ? TRUE : FALSE;
  }

  public static Boolean valueOf(String s) {
    return parse(s) ? TRUE : FALSE;
  }

  public static String toString(boolean b) {
    return b ? "true" : "false";
  }

  public String toString() {
    return toString(value);
  }

  public boolean equals(Object o) {
    return o instanceof Boolean && ((Boolean) o).value == value;
  }

  public int hashCode() {
    return value ? 1231 : 1237;
  }
}
