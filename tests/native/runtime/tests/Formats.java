import java.io.BufferedReader;
import java.io.FileReader;
import java.io.IOException;

// The oracle of the run time's text forms of numbers: java's for each
// value of numbers.txt, and the bit patterns of java's Math functions.
public class Formats {
  static double math(String line) {
    String[] w = line.split(" ");
    double a = Double.parseDouble(w[2]), b = w.length > 3 ? Double.parseDouble(w[3]) : 0;
    switch (w[1]) {
      case "pow": return Math.pow(a, b);
      case "exp": return Math.exp(a);
      case "asin": return Math.asin(a);
      case "acos": return Math.acos(a);
      case "ceil": return Math.ceil(a);
      case "floor": return Math.floor(a);
      default: throw new IllegalArgumentException(line);
    }
  }

  public static void main(String[] args) throws IOException {
    BufferedReader in = new BufferedReader(new FileReader(args[0]));
    for (String line; (line = in.readLine()) != null;) {
      if (line.startsWith("d ")) System.out.println("d " + Double.parseDouble(line.substring(2)));
      else if (line.startsWith("f ")) System.out.println("f " + Float.parseFloat(line.substring(2)));
      else if (line.startsWith("m ")) System.out.println("m " + line.split(" ")[1] + " " + Long.toHexString(Double.doubleToRawLongBits(math(line))));
    }
  }
}
