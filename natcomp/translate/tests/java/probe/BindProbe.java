// Prints, for every method that an invokevirtual or invokeinterface of a
// javap -v listing calls whether the JVM could dispatch the call to another
// method: "OWNER.NAME:DESCRIPTOR open" when neither the method the call
// resolves to nor the owner class is final, "... bound" otherwise.  Lines
// in the listing's order, each target once.
//   java -cp CLASSES:... BindProbe LISTING
import java.io.BufferedReader;
import java.io.FileReader;
import java.lang.invoke.MethodType;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.LinkedHashSet;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

public class BindProbe {
    public static void main(String[] args) throws Exception {
        Pattern invoke = Pattern.compile("invoke(virtual|interface) .*// (?:Interface)?Method (?:([^ ]+)\\.)?([^.:]+):(\\S+)$");
        Pattern thisClass = Pattern.compile("^  this_class: .*// (\\S+)$");
        String current = null;
        Set<String> seen = new LinkedHashSet<>();
        StringBuilder out = new StringBuilder();
        ClassLoader loader = BindProbe.class.getClassLoader();
        try (BufferedReader in = new BufferedReader(new FileReader(args[0]))) {
            for (String line; (line = in.readLine()) != null;) {
                Matcher t = thisClass.matcher(line);
                if (t.find()) current = t.group(1);
                Matcher m = invoke.matcher(line);
                if (!m.find()) continue;
                // javap leaves out the owner when it is the class listed.
                String owner = m.group(2) != null ? m.group(2) : current;
                String name = m.group(3), desc = m.group(4);
                String key = owner + "." + name + ":" + desc;
                if (owner.startsWith("\"[") || !seen.add(key)) continue;
                Class<?> c = Class.forName(owner.replace('/', '.'), false, loader);
                Class<?>[] params = MethodType.fromMethodDescriptorString(desc, loader).parameterArray();
                Method target = find(c, name, params);
                boolean bound = Modifier.isFinal(c.getModifiers())
                        || (target != null && Modifier.isFinal(target.getModifiers()));
                out.append(key).append(bound ? " bound" : " open").append('\n');
            }
        }
        System.out.print(out);
    }

    // The method a call on class c resolves to: declared by c or a
    // superclass, else by an interface.
    static Method find(Class<?> c, String name, Class<?>[] params) {
        for (Class<?> k = c; k != null; k = k.getSuperclass()) {
            try {
                return k.getDeclaredMethod(name, params);
            } catch (NoSuchMethodException e) {
                // look further up
            }
        }
        try {
            return c.getMethod(name, params);
        } catch (NoSuchMethodException e) {
            return null;
        }
    }
}
