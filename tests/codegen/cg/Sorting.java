package cg;

import java.util.Arrays;
import java.util.Comparator;

// A class of the JDK's described by the host (an interface with default
// and private methods in later Javas) implemented by an anonymous class.
public class Sorting {
    static String[] byLength(String[] words) {
        String[] copy = (String[]) words.clone();
        Arrays.sort(copy, new Comparator() {
            public int compare(Object a, Object b) {
                return ((String) a).length() - ((String) b).length();
            }
        });
        return copy;
    }
}
