// Kernel: floating-point loops (a Mandelbrot set's iteration counts).
public class FloatLoop {
  static int mandel(int size, int limit) {
    int total = 0;
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) {
        double cr = 2.5 * x / size - 2.0, ci = 2.0 * y / size - 1.0, zr = 0, zi = 0;
        int k = 0;
        while (k < limit && zr * zr + zi * zi <= 4.0) {
          double t = zr * zr - zi * zi + cr;
          zi = 2 * zr * zi + ci;
          zr = t;
          k++;
        }
        total += k;
      }
    return total;
  }

  public static void main(String[] args) {
    System.out.println(mandel(200, 200));
  }
}
