// A small hierarchy of classes and interfaces whose descriptors, and those
// of arrays of them, the assignability check is compared on.
package assign;

import java.io.Serializable;

interface Shape {
}

interface Solid extends Shape {
}

interface Named {
}

class Base implements Solid {
}

class Middle extends Base implements Named, Serializable {
}

final class Leaf extends Middle {
}

class Other implements Cloneable {
}

public class Types {
    Object o;
    Object[] os;
    Object[][] oss;
    Shape shape;
    Solid solid;
    Named named;
    Base base;
    Middle middle;
    Leaf leaf;
    Other other;
    Shape[] shapes;
    Base[] bases;
    Leaf[] leaves;
    Middle[][] middles;
    Leaf[][] leaves2;
    Cloneable cloneable;
    Serializable serializable;
    Cloneable[] cloneables;
    int[] ints;
    int[][] ints2;
    boolean[] booleans;
    char[] chars;
    byte[] bytes;
    short[] shorts;
    long[] longs;
    double[] doubles;
    String string;
    CharSequence chars2;
    Comparable comparable;
    Number number;
    Integer integer;
    Exception exception;
    RuntimeException runtime;
    IllegalArgumentException illegal;
    NumberFormatException numberFormat;

    static Leaf make(Middle m, Named n, Shape[] s) {
        return null;
    }
}
