package interp;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;

// Runs the static methods of the loop, if and try fixtures over an input
// table and prints one line per call:
//   Class.method(arg;arg...)<TAB>r=<result>[ a<k>=<array after the call>][ count=<n>]
// Arguments: ints in decimal, int arrays as [x,y,...], an object as "o".
// A call that throws prints r=throws.  The static field "count" of a class
// that has one is 0 before every call and printed after it.
public class Oracle {
    static final int[] INTS = {Integer.MIN_VALUE, -3, 0, 1, 2, 3, 5, 10};
    static final int[][] ARRAYS = {{}, {1, 2, 3, 4, 5}, {0, 2, 0, 4}, {3, -1, 4, 1, 5, 9, 2, 6}};

    public static void main(String[] args) throws Exception {
        Class[] classes = {Loops.class, Ifs.class, Tries.class};
        for (int c = 0; c < classes.length; c++) run(classes[c]);
    }

    static String text(int[] a) {
        StringBuffer b = new StringBuffer("[");
        for (int i = 0; i < a.length; i++) {
            if (i > 0) b.append(',');
            b.append(a[i]);
        }
        return b.append(']').toString();
    }

    static void run(Class cls) throws Exception {
        Method[] methods = cls.getDeclaredMethods();
        Arrays.sort(methods, new Comparator() {
            public int compare(Object a, Object b) {
                return ((Method) a).getName().compareTo(((Method) b).getName());
            }
        });
        java.lang.reflect.Field count = null;
        try {
            count = cls.getDeclaredField("count");
            count.setAccessible(true);
        } catch (NoSuchFieldException e) {
            count = null;
        }
        for (int m = 0; m < methods.length; m++) {
            Method method = methods[m];
            if (!Modifier.isStatic(method.getModifiers())) continue;
            Class[] params = method.getParameterTypes();
            boolean usable = true;
            for (int p = 0; p < params.length; p++)
                usable &= params[p] == int.class || params[p] == int[].class || params[p] == Object.class;
            if (!usable) continue;
            method.setAccessible(true);
            List calls = new ArrayList();
            calls.add(new Object[params.length]);
            for (int p = 0; p < params.length; p++) {
                List next = new ArrayList();
                for (int k = 0; k < calls.size(); k++) {
                    Object[] call = (Object[]) calls.get(k);
                    if (params[p] == int.class) {
                        for (int i = 0; i < INTS.length; i++) next.add(with(call, p, new Integer(INTS[i])));
                    } else if (params[p] == int[].class) {
                        for (int i = 0; i < ARRAYS.length; i++) next.add(with(call, p, ARRAYS[i]));
                    } else {
                        next.add(with(call, p, new Object()));
                    }
                }
                calls = next;
            }
            for (int k = 0; k < calls.size(); k++) {
                Object[] call = (Object[]) calls.get(k);
                StringBuffer line = new StringBuffer(cls.getName().substring(7)).append('.').append(method.getName());
                line.append('(');
                for (int p = 0; p < call.length; p++) {
                    if (p > 0) line.append(';');
                    if (call[p] instanceof int[]) {
                        int[] copy = (int[]) ((int[]) call[p]).clone();
                        call[p] = copy;
                        line.append(text(copy));
                    } else if (call[p] instanceof Integer) {
                        line.append(call[p]);
                    } else {
                        line.append('o');
                    }
                }
                line.append(")\t");
                if (count != null) count.setInt(null, 0);
                String result;
                try {
                    Object r = method.invoke(null, call);
                    result = method.getReturnType() == void.class ? "void" : String.valueOf(r);
                } catch (java.lang.reflect.InvocationTargetException e) {
                    result = "throws";
                }
                line.append("r=").append(result);
                for (int p = 0; p < call.length; p++)
                    if (call[p] instanceof int[]) line.append(" a").append(p).append('=').append(text((int[]) call[p]));
                if (count != null) line.append(" count=").append(count.getInt(null));
                System.out.println(line);
            }
        }
    }

    static Object[] with(Object[] call, int p, Object value) {
        Object[] c = (Object[]) call.clone();
        c[p] = value;
        return c;
    }
}
