// Kernel: a radix-2 fast Fourier transform of complex data (interleaved
// real and imaginary parts), forward and back, repeated.
public class FFT {
  static void transform(double[] data, int direction) {
    int n = data.length / 2;
    // Bit reversal.
    for (int i = 0, j = 0; i < n - 1; i++) {
      if (i < j) {
        double tr = data[2 * i], ti = data[2 * i + 1];
        data[2 * i] = data[2 * j];
        data[2 * i + 1] = data[2 * j + 1];
        data[2 * j] = tr;
        data[2 * j + 1] = ti;
      }
      int k = n >> 1;
      while (k <= j) {
        j -= k;
        k >>= 1;
      }
      j += k;
    }
    for (int dual = 1; dual < n; dual *= 2) {
      double theta = direction * Math.PI / dual;
      double s = Math.sin(theta), s2 = Math.sin(theta / 2), t = 2 * s2 * s2;
      double wr = 1.0, wi = 0.0;
      for (int a = 0; a < dual; a++) {
        for (int b = a; b < n; b += 2 * dual) {
          int i = 2 * b, j = 2 * (b + dual);
          double zr = data[j], zi = data[j + 1];
          double xr = wr * zr - wi * zi, xi = wr * zi + wi * zr;
          data[j] = data[i] - xr;
          data[j + 1] = data[i + 1] - xi;
          data[i] += xr;
          data[i + 1] += xi;
        }
        double nr = wr - s * wi - t * wr;
        wi = wi + s * wr - t * wi;
        wr = nr;
      }
    }
  }

  public static void main(String[] args) {
    int n = 1024, seed = 7;
    double[] data = new double[2 * n];
    for (int i = 0; i < 2 * n; i++) {
      seed = seed * 1103515245 + 12345;
      data[i] = (seed >>> 8) / 16777216.0;
    }
    for (int r = 0; r < 60; r++) {
      transform(data, -1);
      transform(data, 1);
      for (int i = 0; i < 2 * n; i++) data[i] /= n;
    }
    double sum = 0;
    for (int i = 0; i < 2 * n; i++) sum += data[i];
    System.out.println((long) (sum * 1000));
  }
}
