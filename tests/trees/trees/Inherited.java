package trees;

// Members that classes and interfaces inherit from superinterfaces, read
// through a subinterface and an implementing class.
interface Limits {
    int MAX = Inherited.mark(9);

    int size();
}

interface MoreLimits extends Limits {
    int more();
}

class Bounded implements MoreLimits {
    public int size() {
        return MAX;
    }

    public int more() {
        return 1;
    }
}

public class Inherited {
    static int mark(int v) {
        return v;
    }

    static int viaSubinterface() {
        return MoreLimits.MAX;
    }

    static int viaClass() {
        return Bounded.MAX;
    }

    static int sizeOf(MoreLimits m) {
        return m.size() + m.more();
    }

    static int sizeOf(java.util.SortedSet s) {
        return s.size();
    }
}
