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
// to DIR/java.err, and answers one line: "COMPILE-ERROR", or "DONE <status>"
// with java's exit status (0, or 1 after an uncaught throwable).  A program
// still running after its time ends the oracle with status 3 (its thread
// cannot be stopped); the caller starts another.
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
      Thread t = new Thread(null, new Runnable() {
        public void run() {
          try {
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
      write(new File(dir, "java.err"), stderr.toByteArray());
      loader.close();
      out.println("DONE " + status[0]);
      out.flush();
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
