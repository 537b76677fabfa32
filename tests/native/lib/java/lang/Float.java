package java.lang;

public final class Float {
  public static final float POSITIVE_INFINITY = 1.0f / 0.0f;
  public static final float NEGATIVE_INFINITY = -1.0f / 0.0f;
  public static final float NaN = 0.0f / 0.0f;
  public static final float MAX_VALUE = 3.4028235E38f;
  public static final float MIN_VALUE = 1.4E-45f;

  private Float() {}

  public static boolean isNaN(float f) {
    return f != f;
  }

  public static boolean isInfinite(float f) {
    return f == POSITIVE_INFINITY || f == NEGATIVE_INFINITY;
  }

  // The bits of a float as they are (a native method of the run time).
  public static native int floatToRawIntBits(float f);

  // The bits of a float, every NaN as the one NaN Java answers.
  public static int floatToIntBits(float f) {
    return f != f ? 0x7fc00000 : floatToRawIntBits(f);
  }
}
