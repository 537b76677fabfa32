import java.io.BufferedReader;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileOutputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.io.PrintWriter;
import java.io.StringWriter;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;

import org.eclipse.jdt.core.compiler.batch.BatchCompiler;

// Compiles and runs generated programs in one long-lived JVM, so that a
// reduction's hundreds of candidates do not each pay for starting ecj and
// java.  One request per line on standard input:
//
//   DIR MAINCLASS TIMEOUT_MS
//
// compiles DIR/MAINCLASS.java with ecj -1.4 against the library of the
// tests (the first argument) into DIR/cls, writes ecj's messages to
// DIR/ecj.log, runs MAINCLASS.main in a class loader of its own (fresh
// static state, the JDK's java.lang underneath, as `java -cp DIR/cls`
// would), writes its standard output to DIR/java.out and its standard error
// to DIR/java.err, and answers one line: "COMPILE-ERROR", "INVALID" or
// "DONE <status>" with java's exit status (0, or 1 after an uncaught
// throwable).  Before main runs, every class ecj wrote is loaded and linked
// (without running its static initialiser), so that java's verifier checks
// them all: java verifies a class only when the program first uses it, and
// ecj now and then writes bytecode that does not verify in a method or a
// class the program never runs.  Such a program is not one java runs, and
// no comparison with it means anything: "INVALID", with java's message in
// DIR/java.err.  A program still running after its time ends the oracle
// with status 3 (its thread cannot be stopped); the caller starts another.
public class Oracle {
  public static void main(String[] args) throws Exception {
    String lib = args[0];
    PrintStream out = System.out, err = System.err;
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
    for (String line; (line = in.readLine()) != null;) {
      String[] f = line.split(" ");
      File dir = new File(f[0]);
      String main = f[1];
      long timeout = Long.parseLong(f[2]);
      File cls = new File(dir, "cls");
      delete(cls);
      cls.mkdirs();
      StringWriter log = new StringWriter();
      PrintWriter logw = new PrintWriter(log);
      boolean ok = BatchCompiler.compile(new String[] {"-1.4", "-nowarn", "-bootclasspath", lib, "-d", cls.getPath(),
                                                       new File(dir, main + ".java").getPath()},
                                         logw, logw, null);
      logw.flush();
      write(new File(dir, "ecj.log"), log.toString().getBytes("UTF-8"));
      if (!ok) {
        out.println("COMPILE-ERROR");
        out.flush();
        continue;
      }
      ByteArrayOutputStream stdout = new ByteArrayOutputStream(), stderr = new ByteArrayOutputStream();
      final PrintStream po = new PrintStream(stdout, true, "UTF-8"), pe = new PrintStream(stderr, true, "UTF-8");
      final URLClassLoader loader = new URLClassLoader(new URL[] {cls.toURI().toURL()}, ClassLoader.getPlatformClassLoader());
      final String mainName = main;
      final int[] status = {0};
      final String[] invalid = {null};
      final File classes = cls;
      Thread t = new Thread(null, new Runnable() {
        public void run() {
          try {
            invalid[0] = verifyAll(loader, classes);
            if (invalid[0] != null)
              return;
            Method m = loader.loadClass(mainName).getMethod("main", String[].class);
            m.invoke(null, (Object) new String[0]);
          } catch (InvocationTargetException e) {
            status[0] = 1;
            pe.println("Exception in thread \"main\" " + e.getCause());
          } catch (Throwable e) {
            status[0] = 1;
            pe.println("oracle: " + e);
          }
        }
      }, "main", 8 << 20);
      System.setOut(po);
      System.setErr(pe);
      t.start();
      t.join(timeout);
      System.setOut(out);
      System.setErr(err);
      if (t.isAlive()) {
        out.println("TIMEOUT");
        out.flush();
        System.exit(3);
      }
      po.flush();
      pe.flush();
      write(new File(dir, "java.out"), stdout.toByteArray());
      write(new File(dir, "java.err"), invalid[0] != null ? invalid[0].getBytes("UTF-8") : stderr.toByteArray());
      loader.close();
      out.println(invalid[0] != null ? "INVALID" : "DONE " + status[0]);
      out.flush();
    }
  }

  // Loads and links every class under dir (its verifier runs at the link);
  // the first that fails, as a message, or null.
  static String verifyAll(ClassLoader loader, File dir) {
    java.util.List<String> names = new java.util.ArrayList<String>();
    classNames(dir, "", names);
    java.util.Collections.sort(names);
    for (String name : names) {
      try {
        // Reflection over the declared methods links the class.
        Class.forName(name, false, loader).getDeclaredMethods();
      } catch (Throwable e) {
        return "class " + name + ": " + e;
      }
    }
    return null;
  }

  static void classNames(File dir, String prefix, java.util.List<String> out) {
    File[] kids = dir.listFiles();
    if (kids == null)
      return;
    for (File k : kids) {
      String n = k.getName();
      if (k.isDirectory())
        classNames(k, prefix + n + ".", out);
      else if (n.endsWith(".class"))
        out.add(prefix + n.substring(0, n.length() - 6));
    }
  }

  static void write(File f, byte[] data) throws Exception {
    FileOutputStream s = new FileOutputStream(f);
    try {
      s.write(data);
    } finally {
      s.close();
    }
  }

  static void delete(File f) {
    File[] kids = f.listFiles();
    if (kids != null)
      for (File k : kids) delete(k);
    f.delete();
  }
}
