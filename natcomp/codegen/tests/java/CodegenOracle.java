// Answers what the code-generator tests compare with, as the Java virtual
// machine computes it.
//
//   CodegenOracle strings CLASSFILE...
//     one line per string constant of every class file (in constant-pool
//     order): String.hashCode(), length() and the modified UTF-8 bytes of
//     the string in hex, prefixed by "x".
import java.io.BufferedInputStream;
import java.io.ByteArrayOutputStream;
import java.io.DataInputStream;
import java.io.DataOutputStream;
import java.io.FileInputStream;
import java.io.IOException;

public class CodegenOracle {
  public static void main(String[] args) throws IOException {
    if (args.length == 0 || !args[0].equals("strings")) throw new IllegalArgumentException("usage");
    for (int f = 1; f < args.length; f++) strings(args[f]);
  }

  static void strings(String file) throws IOException {
    try (DataInputStream in = new DataInputStream(new BufferedInputStream(new FileInputStream(file)))) {
      in.readInt();
      in.readUnsignedShort();
      in.readUnsignedShort();
      int n = in.readUnsignedShort();
      String[] utf = new String[n];
      int[] strings = new int[n];
      int count = 0;
      for (int i = 1; i < n; i++) {
        int tag = in.readUnsignedByte();
        switch (tag) {
          case 1: utf[i] = in.readUTF(); break;
          case 3: case 4: in.readInt(); break;
          case 5: case 6: in.readLong(); i++; break;
          case 7: case 16: case 19: case 20: in.readUnsignedShort(); break;
          case 8: strings[count++] = in.readUnsignedShort(); break;
          case 9: case 10: case 11: case 12: case 17: case 18: in.readInt(); break;
          case 15: in.readUnsignedByte(); in.readUnsignedShort(); break;
          default: throw new IOException(file + ": constant tag " + tag);
        }
      }
      for (int k = 0; k < count; k++) {
        String s = utf[strings[k]];
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        new DataOutputStream(bytes).writeUTF(s);
        byte[] b = bytes.toByteArray();
        StringBuilder hex = new StringBuilder("x");
        for (int i = 2; i < b.length; i++) hex.append(String.format("%02x", b[i] & 0xff));
        System.out.println(s.hashCode() + " " + s.length() + " " + hex);
      }
    }
  }
}
