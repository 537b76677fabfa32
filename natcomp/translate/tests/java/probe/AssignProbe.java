// Prints, for every ordered pair of reference types that the fields and
// methods of the given classes declare, whether the JVM assigns the first
// to the second: "FROM TO 1" or "FROM TO 0", descriptors in slash form.
//   java -cp ... AssignProbe CLASSDIR...
import java.io.File;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeMap;

public class AssignProbe {
    public static void main(String[] args) throws Exception {
        TreeMap<String, Class<?>> types = new TreeMap<>();
        for (String dir : args) {
            List<String> names = new ArrayList<>();
            collect(new File(dir), "", names);
            for (String n : names) {
                Class<?> c = Class.forName(n, false, AssignProbe.class.getClassLoader());
                add(types, c);
                for (Field f : c.getDeclaredFields()) add(types, f.getType());
                for (Method m : c.getDeclaredMethods()) {
                    add(types, m.getReturnType());
                    for (Class<?> p : m.getParameterTypes()) add(types, p);
                }
            }
        }
        StringBuilder out = new StringBuilder();
        for (String from : types.keySet()) {
            for (String to : types.keySet()) {
                boolean ok = types.get(to).isAssignableFrom(types.get(from));
                out.append(from).append(' ').append(to).append(ok ? " 1\n" : " 0\n");
            }
        }
        System.out.print(out);
    }

    static void collect(File dir, String pkg, List<String> names) {
        File[] files = dir.listFiles();
        if (files == null) return;
        for (File f : files) {
            if (f.isDirectory()) collect(f, pkg + f.getName() + ".", names);
            else if (f.getName().endsWith(".class"))
                names.add(pkg + f.getName().substring(0, f.getName().length() - 6));
        }
    }

    static void add(TreeMap<String, Class<?>> types, Class<?> c) {
        if (c.isPrimitive()) return;
        types.put(descriptor(c), c);
    }

    static String descriptor(Class<?> c) {
        String n = c.getName().replace('.', '/');
        return c.isArray() ? n : "L" + n + ";";
    }
}
