import java.lang.invoke.MethodHandles;
import java.lang.reflect.*;
import java.util.*;

// Prints what Java reflection answers about the classes of p1 and p2, as
// lines the object-store test compares with the store's lookups:
//   member CLASS NAME DESC DECLARING|-      first declaration along the superclass chain
//   field CLASS NAME DESC DECLARING|-
//   dispatch RUNTIME DECLARING NAME DESC WINNER   the class whose method an invocation runs
//   access DECLARING NAME DESC FROM 0|1     whether FROM's code may use the member
public class StoreOracle {
  static String desc(Class<?> c) {
    if (c.isArray()) return c.getName().replace('.', '/');
    if (!c.isPrimitive()) return "L" + c.getName().replace('.', '/') + ";";
    switch (c.getName()) {
      case "int": return "I";
      case "long": return "J";
      case "boolean": return "Z";
      case "byte": return "B";
      case "short": return "S";
      case "char": return "C";
      case "float": return "F";
      case "double": return "D";
      default: return "V";
    }
  }
  static String desc(Method m) {
    StringBuilder b = new StringBuilder("(");
    for (Class<?> p : m.getParameterTypes()) b.append(desc(p));
    return b.append(")").append(desc(m.getReturnType())).toString();
  }
  static String name(Class<?> c) { return c.getName().replace('.', '/'); }

  static Object zero(Class<?> t) {
    if (t == int.class) return 0;
    if (t == long.class) return 0L;
    return null;
  }

  public static void main(String[] args) throws Exception {
    String[] names = {"p1.A", "p1.B", "p2.C", "p2.D", "p1.I1", "p1.I2"};
    List<Class<?>> classes = new ArrayList<>();
    for (String n : names) classes.add(Class.forName(n));
    // Every (name, descriptor) declared anywhere, plus probes that no class has.
    TreeSet<String> methods = new TreeSet<>();
    TreeSet<String> fields = new TreeSet<>();
    for (Class<?> c : classes) {
      for (Method m : c.getDeclaredMethods()) methods.add(m.getName() + " " + desc(m));
      for (Field f : c.getDeclaredFields()) fields.add(f.getName() + " " + desc(f.getType()));
    }
    methods.add("over (I)J");
    methods.add("nothing ()V");
    fields.add("x Z");
    for (Class<?> c : classes) {
      if (c.isInterface()) continue;
      for (String key : methods) {
        String[] k = key.split(" ");
        String found = "-";
        for (Class<?> s = c; s != null && found.equals("-"); s = s.getSuperclass())
          for (Method m : s.getDeclaredMethods())
            if (m.getName().equals(k[0]) && desc(m).equals(k[1])) found = name(s);
        System.out.println("member " + name(c) + " " + key + " " + found);
      }
      for (String key : fields) {
        String[] k = key.split(" ");
        String found = "-";
        for (Class<?> s = c; s != null && found.equals("-"); s = s.getSuperclass())
          for (Field f : s.getDeclaredFields())
            if (f.getName().equals(k[0]) && desc(f.getType()).equals(k[1])) found = name(s);
        System.out.println("field " + name(c) + " " + key + " " + found);
      }
    }
    // Dispatch: invoke every non-private instance method of every class or
    // interface on an instance of every concrete class that has it.
    for (Class<?> r : classes) {
      if (r.isInterface() || Modifier.isAbstract(r.getModifiers())) continue;
      Object target = r.getDeclaredConstructor().newInstance();
      for (Class<?> d : classes) {
        if (!d.isAssignableFrom(r)) continue;
        for (Method m : d.getDeclaredMethods()) {
          int mod = m.getModifiers();
          if (Modifier.isStatic(mod) || Modifier.isPrivate(mod) || m.isBridge()) continue;
          m.setAccessible(true);
          Object[] a = new Object[m.getParameterCount()];
          for (int i = 0; i < a.length; ++i) a[i] = zero(m.getParameterTypes()[i]);
          Object result = m.invoke(target, a);
          String winner = result.toString();
          String full = winner.equals("A") || winner.equals("B") ? "p1/" + winner : "p2/" + winner;
          System.out.println("dispatch " + name(r) + " " + name(d) + " " + m.getName() + " " + desc(m) + " " + full);
        }
      }
    }
    // Access from other classes, through the JVM's own check.
    for (Class<?> d : classes) {
      for (Method m : d.getDeclaredMethods()) {
        if (m.isSynthetic()) continue;
        for (Class<?> from : classes) {
          if (from == d) continue;
          int mod = m.getModifiers();
          if (Modifier.isProtected(mod) && !d.isAssignableFrom(from)
              && !d.getPackageName().equals(from.getPackageName())) continue;
          boolean ok = true;
          try {
            MethodHandles.privateLookupIn(from, MethodHandles.lookup()).unreflect(m);
          } catch (IllegalAccessException e) {
            ok = false;
          }
          System.out.println("access " + name(d) + " " + m.getName() + " " + desc(m) + " " + name(from) + " " + (ok ? 1 : 0));
        }
      }
    }
  }
}
