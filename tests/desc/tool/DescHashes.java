// Prints every argument with the hash that java.lang.String gives it.
public class DescHashes {
  public static void main(String[] args) {
    for (String a : args) System.out.println(a + " " + (a.hashCode() & 0xFFFFFFFFL));
  }
}
