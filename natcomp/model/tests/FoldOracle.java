// Expected results of constant folding, computed by the Java virtual
// machine itself.
//
//   java FoldOracle fold <ops file>    one line per operation of the table:
//                                      the JVM's result of it
//   java FoldOracle utf <units file>   one line per line of code units:
//                                      DataOutputStream.writeUTF's bytes
//                                      without the length prefix, in hex
//   java FoldOracle probe <dir>        writes <dir>/Probe.java, one
//                                      assignment "T y = x;" per line for
//                                      pairs of types, and <dir>/pairs.txt
//                                      ("line source target"); javac's
//                                      errors on Probe.java tell which
//                                      assignments Java rejects
//
// Operands are read from the file at run time, so javac folds nothing: every
// result comes from the JVM's own arithmetic.  Results print as decimal
// numbers; a float or double prints as the decimal of floatToIntBits /
// doubleToLongBits (every NaN as the canonical NaN), a boolean as 1 or 0.
import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;

public class FoldOracle {
  public static void main(String[] args) throws IOException {
    switch (args[0]) {
      case "fold":
        fold(Files.readAllLines(Path.of(args[1]), StandardCharsets.UTF_8));
        break;
      case "utf":
        utf(Files.readAllLines(Path.of(args[1]), StandardCharsets.UTF_8));
        break;
      case "probe":
        probe(Path.of(args[1]));
        break;
      default:
        throw new IllegalArgumentException(args[0]);
    }
  }

  // ---------------------------------------------------------------------
  // Folding table

  static void fold(List<String> lines) {
    StringBuilder out = new StringBuilder();
    for (String line : lines) {
      String t = line.trim();
      if (t.isEmpty() || t.startsWith("#")) continue;
      String[] f = t.split("\\s+");
      out.append(eval(f)).append('\n');
    }
    System.out.print(out);
  }

  static String bits(float x) { return Integer.toString(Float.floatToIntBits(x)); }
  static String bits(double x) { return Long.toString(Double.doubleToLongBits(x)); }
  static String bool(boolean b) { return b ? "1" : "0"; }

  static String eval(String[] f) {
    String op = f[0];
    char kind = op.charAt(0);
    String name = op.substring(1);
    switch (kind) {
      case 'i': {
        int a = Integer.parseInt(f[1]);
        if (f.length == 2) return unaryInt(name, a);
        int b = Integer.parseInt(f[2]);
        switch (name) {
          case "add": return Integer.toString(a + b);
          case "sub": return Integer.toString(a - b);
          case "mul": return Integer.toString(a * b);
          case "div": return Integer.toString(a / b);
          case "rem": return Integer.toString(a % b);
          case "and": return Integer.toString(a & b);
          case "or": return Integer.toString(a | b);
          case "xor": return Integer.toString(a ^ b);
          case "shl": return Integer.toString(a << b);
          case "shr": return Integer.toString(a >> b);
          case "ushr": return Integer.toString(a >>> b);
          case "eq": return bool(a == b);
          case "ne": return bool(a != b);
          case "lt": return bool(a < b);
          case "le": return bool(a <= b);
          case "gt": return bool(a > b);
          case "ge": return bool(a >= b);
        }
        break;
      }
      case 'l': {
        long a = Long.parseLong(f[1]);
        if (f.length == 2) return unaryLong(name, a);
        switch (name) {
          case "shl": return Long.toString(a << Integer.parseInt(f[2]));
          case "shr": return Long.toString(a >> Integer.parseInt(f[2]));
          case "ushr": return Long.toString(a >>> Integer.parseInt(f[2]));
        }
        long b = Long.parseLong(f[2]);
        switch (name) {
          case "add": return Long.toString(a + b);
          case "sub": return Long.toString(a - b);
          case "mul": return Long.toString(a * b);
          case "div": return Long.toString(a / b);
          case "rem": return Long.toString(a % b);
          case "and": return Long.toString(a & b);
          case "or": return Long.toString(a | b);
          case "xor": return Long.toString(a ^ b);
          case "eq": return bool(a == b);
          case "ne": return bool(a != b);
          case "lt": return bool(a < b);
          case "le": return bool(a <= b);
          case "gt": return bool(a > b);
          case "ge": return bool(a >= b);
        }
        break;
      }
      case 'f': {
        float a = Float.parseFloat(f[1]);
        if (f.length == 2) return unaryFloat(name, a);
        float b = Float.parseFloat(f[2]);
        switch (name) {
          case "add": return bits(a + b);
          case "sub": return bits(a - b);
          case "mul": return bits(a * b);
          case "div": return bits(a / b);
          case "rem": return bits(a % b);
          case "eq": return bool(a == b);
          case "ne": return bool(a != b);
          case "lt": return bool(a < b);
          case "le": return bool(a <= b);
          case "gt": return bool(a > b);
          case "ge": return bool(a >= b);
        }
        break;
      }
      case 'd': {
        double a = Double.parseDouble(f[1]);
        if (f.length == 2) return unaryDouble(name, a);
        double b = Double.parseDouble(f[2]);
        switch (name) {
          case "add": return bits(a + b);
          case "sub": return bits(a - b);
          case "mul": return bits(a * b);
          case "div": return bits(a / b);
          case "rem": return bits(a % b);
          case "eq": return bool(a == b);
          case "ne": return bool(a != b);
          case "lt": return bool(a < b);
          case "le": return bool(a <= b);
          case "gt": return bool(a > b);
          case "ge": return bool(a >= b);
        }
        break;
      }
    }
    throw new IllegalArgumentException(String.join(" ", f));
  }

  static String unaryInt(String name, int a) {
    switch (name) {
      case "neg": return Integer.toString(-a);
      case "2b": return Integer.toString((byte) a);
      case "2c": return Integer.toString((char) a);
      case "2s": return Integer.toString((short) a);
      case "2l": return Long.toString((long) a);
      case "2f": return bits((float) a);
      case "2d": return bits((double) a);
    }
    throw new IllegalArgumentException(name);
  }

  static String unaryLong(String name, long a) {
    switch (name) {
      case "neg": return Long.toString(-a);
      case "2i": return Integer.toString((int) a);
      case "2f": return bits((float) a);
      case "2d": return bits((double) a);
    }
    throw new IllegalArgumentException(name);
  }

  static String unaryFloat(String name, float a) {
    switch (name) {
      case "neg": return bits(-a);
      case "2i": return Integer.toString((int) a);
      case "2l": return Long.toString((long) a);
      case "2d": return bits((double) a);
    }
    throw new IllegalArgumentException(name);
  }

  static String unaryDouble(String name, double a) {
    switch (name) {
      case "neg": return bits(-a);
      case "2i": return Integer.toString((int) a);
      case "2l": return Long.toString((long) a);
      case "2f": return bits((float) a);
    }
    throw new IllegalArgumentException(name);
  }

  // ---------------------------------------------------------------------
  // Modified UTF-8

  static void utf(List<String> lines) throws IOException {
    StringBuilder out = new StringBuilder();
    for (String line : lines) {
      String t = line.trim();
      if (t.startsWith("#")) continue;
      StringBuilder s = new StringBuilder();
      if (!t.isEmpty())
        for (String u : t.split("\\s+")) s.append((char) Integer.parseInt(u, 16));
      ByteArrayOutputStream bytes = new ByteArrayOutputStream();
      new DataOutputStream(bytes).writeUTF(s.toString());
      byte[] b = bytes.toByteArray();
      StringBuilder hex = new StringBuilder();
      for (int i = 2; i < b.length; i++) {
        if (i > 2) hex.append(' ');
        hex.append(String.format("%02X", b[i] & 0xFF));
      }
      out.append(hex.length() == 0 ? "-" : hex.toString()).append('\n');
    }
    System.out.print(out);
  }

  // ---------------------------------------------------------------------
  // Assignment probe

  static final String[] PRIMITIVES = {
    "byte", "short", "char", "int", "long", "float", "double", "boolean",
  };
  static final String[] REFERENCES = {
    "Object", "String", "Cloneable", "java.io.Serializable", "I", "J", "A", "B", "C",
    "int[]", "long[]", "int[][]", "Object[]", "Object[][]", "A[]", "B[]", "I[]",
    "String[]", "Cloneable[]",
  };
  static final String CLASSES =
      "interface I {}\n"
      + "interface J extends I {}\n"
      + "class A implements I {}\n"
      + "class B extends A implements Cloneable {}\n"
      + "class C implements J {}\n";

  static void probe(Path dir) throws IOException {
    StringBuilder src = new StringBuilder(CLASSES);
    StringBuilder pairs = new StringBuilder();
    src.append("class Probe {\n");
    int line = CLASSES.split("\n").length + 2;
    int n = 0;
    for (String[] group : new String[][] {PRIMITIVES, REFERENCES}) {
      for (String s : group) {
        for (String t : group) {
          src.append("  void m").append(n++).append("(").append(s).append(" x) { ")
              .append(t).append(" y = x; }\n");
          pairs.append(line++).append(' ').append(s).append(' ').append(t).append('\n');
        }
      }
    }
    src.append("}\n");
    Files.writeString(dir.resolve("Probe.java"), src.toString());
    Files.writeString(dir.resolve("pairs.txt"), pairs.toString());
  }
}
