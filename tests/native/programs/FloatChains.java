// float arithmetic whose intermediate results stay on the x87 stack:
// every result is a float (24-bit significand, float range), as java
// rounds each operation, never a double or a wider value.
public class FloatChains {
  static float mulAdd(float a, float b, float c) {
    return a * b + c;
  }

  static float sum3(float a, float b, float c) {
    return a + b + c;
  }

  static float third(float x) {
    return x / 3f;
  }

  static float overflowBack(float a) {
    return a * a / a;
  }

  static float underflowBack(float a, float b) {
    return a * a * b;
  }

  static float poly(float x) {
    return ((x * 0.3f + 0.7f) * x - 1.1f) * x + 0.9f;
  }

  static double widenedProduct(float a, float b) {
    return (double) (a * b);
  }

  static float narrowedSum(float f, double d) {
    f += d;
    return f;
  }

  static boolean productEquals(float a, float b, float c) {
    return a * b == c;
  }

  static int productToInt(float a, float b) {
    return (int) (a * b);
  }

  static long productToLong(float a, float b) {
    return (long) (a * b);
  }

  static void show(String label, float f) {
    System.out.println(label + " " + Float.floatToIntBits(f));
  }

  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  public static void main(String[] args) {
    float[] v = {1.1f, 0.1f, 3.3f, 1e20f, 3e38f, 1e-30f, 1e-40f, 7f, 16777217f, 0.7f};
    show("mulAdd", mulAdd(v[0], v[0], 0f));
    show("mulAdd2", mulAdd(v[1], v[2], v[0]));
    show("sum3", sum3(v[3], v[0], -v[3]));
    show("sum3b", sum3(v[1], v[1], v[1]));
    show("third*3", third(v[0]) * 3f);
    show("third*3b", third(v[7]) * 3f);
    show("overflow", overflowBack(v[4]));
    show("overflow2", overflowBack(v[3]));
    show("underflow", underflowBack(v[5], 1e30f));
    show("underflow2", underflowBack(v[6], 1e38f));
    show("widened", widenedProduct(v[0], v[0]));
    show("widened2", widenedProduct(v[4], 10f));
    show("narrowed", narrowedSum(v[0], 0.1));
    show("narrowed2", narrowedSum(v[4], 1e38));
    boolean e1 = productEquals(v[0], v[0], 1.21f), e2 = productEquals(v[0], v[0], 1.2100000381469727f);
    boolean e3 = productEquals(v[4], 10f, 1f / 0f);
    System.out.println("equals " + e1 + " " + e2 + " " + e3);
    int i1 = productToInt(v[8], 3f);
    long l1 = productToLong(v[8], 3f), l2 = productToLong(v[4], 10f);
    System.out.println("toInt " + i1 + " " + l1 + " " + l2);
    for (int i = 0; i < v.length; i++) {
      float r = poly(v[i]);
      show("poly " + i, r);
    }

    // The same with constant operands, which the compiler may fold.
    float c1 = 1.1f, c2 = 0.1f, c3 = 3.3f, c4 = 3e38f, c5 = 1e20f;
    float k1 = c1 * c1 + 0f, k2 = c2 * c3 + c1, k3 = c5 + c1 - c5, k4 = c1 / 3f * 3f, k5 = c4 * c4 / c4;
    double k6 = c1 * c1, k7 = (double) c1 * c1;
    System.out.println("folded " + Float.floatToIntBits(k1) + " " + Float.floatToIntBits(k2) + " "
                       + Float.floatToIntBits(k3) + " " + Float.floatToIntBits(k4) + " " + Float.floatToIntBits(k5) + " "
                       + Double.doubleToLongBits(k6) + " " + Double.doubleToLongBits(k7));

    // Sums and products that accumulate in a loop.
    float s = 0f, p = 1f, q = 0f;
    for (int i = 1; i <= 100; i++) {
      s += 0.1f;
      p *= 1.1f;
      q += 1f / i;
    }
    show("sum", s);
    show("product", p);
    show("harmonic", q);
    float big = 1f;
    int n = 0;
    while (big * 2f != big) {
      big *= 2f;
      n++;
    }
    System.out.println("doublings " + n + " " + Float.floatToIntBits(big));
    float small = 1f;
    n = 0;
    while (small / 2f != 0f) {
      small /= 2f;
      n++;
    }
    System.out.println("halvings " + n + " " + Float.floatToIntBits(small));
    float e = 1f;
    n = 0;
    while (1f + e / 2f != 1f) {
      e /= 2f;
      n++;
    }
    System.out.println("epsilon " + n + " " + Float.floatToIntBits(e));

    // Mixed: a float expression inside a double one is a float first.
    float a = v[0], b = v[9];
    double mixed = a * b + 0.1;
    double mixed2 = (double) a * b + 0.1;
    show("mixed", mixed);
    show("mixed2", mixed2);
    float[] arr = new float[8];
    for (int i = 0; i < arr.length; i++) arr[i] = a * i + b / (i + 1);
    float t = 0f;
    for (int i = 0; i < arr.length; i++) t = t * 0.5f + arr[i] * arr[i];
    show("array", t);
  }
}
