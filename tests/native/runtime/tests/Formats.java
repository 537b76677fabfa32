import java.io.BufferedReader;
import java.io.FileReader;
import java.io.IOException;

// The oracle of the run time's text forms of numbers: java's for each
// value of numbers.txt.
public class Formats {
  public static void main(String[] args) throws IOException {
    BufferedReader in = new BufferedReader(new FileReader(args[0]));
    for (String line; (line = in.readLine()) != null;) {
      if (line.startsWith("d ")) System.out.println("d " + Double.parseDouble(line.substring(2)));
      else if (line.startsWith("f ")) System.out.println("f " + Float.parseFloat(line.substring(2)));
    }
  }
}
