import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

// For every instance method declared by the named classes, prints
//   class name descriptor OVERRIDES|NEW
// OVERRIDES when the nearest superclass that has a method of the same
// name, parameter types and result type makes it accessible to the class
// (not private, not static; public, protected or of the same package).
// A superclass has the methods it declares and, when neither it nor its
// own superclasses declare one, the abstract methods of its interfaces.
public class SlotProbe {
  static String desc(Class<?> c) {
    if (c == int.class) return "I";
    if (c == long.class) return "J";
    if (c == boolean.class) return "Z";
    if (c == byte.class) return "B";
    if (c == char.class) return "C";
    if (c == short.class) return "S";
    if (c == float.class) return "F";
    if (c == double.class) return "D";
    if (c == void.class) return "V";
    if (c.isArray()) return "[" + desc(c.getComponentType());
    return "L" + c.getName().replace('.', '/') + ";";
  }

  static String desc(Method m) {
    StringBuilder b = new StringBuilder("(");
    for (Class<?> p : m.getParameterTypes()) b.append(desc(p));
    return b.append(')').append(desc(m.getReturnType())).toString();
  }

  static String pkg(Class<?> c) {
    String n = c.getName();
    int i = n.lastIndexOf('.');
    return i < 0 ? "" : n.substring(0, i);
  }

  // A method of the interfaces of s (and their superinterfaces) with that
  // name and descriptor, when no superclass of s declares one.
  static Method interfaceMethod(Class<?> s, String name, String d) {
    for (Class<?> a = s; a != null; a = a.getSuperclass())
      for (Method f : a.getDeclaredMethods())
        if (f.getName().equals(name) && desc(f).equals(d)) return null;
    java.util.ArrayDeque<Class<?>> work = new java.util.ArrayDeque<>(java.util.Arrays.asList(s.getInterfaces()));
    while (!work.isEmpty()) {
      Class<?> i = work.pop();
      for (Method f : i.getDeclaredMethods())
        if (f.getName().equals(name) && desc(f).equals(d)) return f;
      work.addAll(java.util.Arrays.asList(i.getInterfaces()));
    }
    return null;
  }

  public static void main(String[] args) throws Exception {
    for (String name : args) {
      Class<?> c = Class.forName(name.replace('/', '.'));
      for (Method m : c.getDeclaredMethods()) {
        if (Modifier.isStatic(m.getModifiers())) continue;
        String d = desc(m);
        String verdict = "NEW";
        for (Class<?> s = c.getSuperclass(); s != null; s = s.getSuperclass()) {
          Method found = null;
          for (Method f : s.getDeclaredMethods())
            if (f.getName().equals(m.getName()) && desc(f).equals(d)) found = f;
          if (found == null) found = interfaceMethod(s, m.getName(), d);
          if (found == null) continue;
          int mod = found.getModifiers();
          boolean accessible = !Modifier.isPrivate(mod)
              && (Modifier.isPublic(mod) || Modifier.isProtected(mod) || pkg(s).equals(pkg(c)));
          if (accessible && !Modifier.isStatic(mod)) verdict = "OVERRIDES";
          break;
        }
        System.out.println(name + " " + m.getName() + " " + d + " " + verdict);
      }
    }
  }
}
