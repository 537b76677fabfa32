// Products and quotients of doubles read through indexes that change in
// the loop (gathered, strided and counted down), whose results fall below
// the double's normal range, near its least normal and past its largest
// value: each is rounded once, as Java rounds it, whatever registers the
// array elements are read through.
public class IndexedProducts {
  static double gather(double[] x, double[] val, int[] col, int from, int to) {
    double sum = 0.0;
    for (int i = from; i < to; i++) sum += x[col[i]] * val[i];
    return sum;
  }

  static void update(double[] row, double[] pivot, double alpha, int from) {
    for (int k = from; k < row.length; k++) row[k] -= alpha * pivot[k];
  }

  static double quotients(double[] a, double[] b, int[] ia, int[] ib) {
    double sum = 0.0;
    for (int i = ia.length - 1; i >= 0; i--) sum += a[ia[i]] / b[ib[i]];
    return sum;
  }

  static void products(double[] a, double[] b, int[] ia, int[] ib, double[] out) {
    for (int i = 0; i < out.length; i++) out[i] = a[ia[i]] * b[ib[i]];
  }

  static void show(String label, double d) {
    System.out.println(label + " " + Double.doubleToLongBits(d));
  }

  public static void main(String[] args) {
    double[] x = {1.5E-323, 2.5E-323, 4.4E-323, 2.677833058089433e-154, 1.3998954277548281E-301, 3e200, -7e-170,
                  2.2250738585072014E-308, 1e-160};
    double[] val = {0.16666666666666669, 0.1, 0.16666666666666666, 8.309232914223322e-155, 1.8889465931478579E-22,
                    4e150, 3.1e-150, 0.9999999999999999, 1e-163};
    int[] col = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    int[] rev = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int from = 0; from < col.length; from++)
      for (int to = from; to <= col.length; to++) {
        show("gather " + from + " " + to, gather(x, val, col, from, to));
        show("gather rev " + from + " " + to, gather(x, val, rev, from, to));
      }

    double[] out = new double[col.length];
    products(x, val, col, rev, out);
    for (int i = 0; i < out.length; i++) show("product " + i, out[i]);
    products(val, x, rev, rev, out);
    for (int i = 0; i < out.length; i++) show("product rev " + i, out[i]);
    show("quotients", quotients(x, val, col, rev));
    show("quotients rev", quotients(val, x, rev, col));

    for (int from = 0; from <= x.length; from++) {
      double[] row = (double[]) x.clone();
      update(row, val, 1e-9, from);
      update(row, x, -0.3, from);
      for (int k = 0; k < row.length; k++) show("update " + from + " " + k, row[k]);
    }
  }
}
