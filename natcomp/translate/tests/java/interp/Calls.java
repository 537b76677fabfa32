package interp;

// Calls that the JVM may dispatch to an override and calls that it cannot:
// final methods, methods of final classes.
class Calls {
    static class Base {
        int open() {
            return 1;
        }

        final int closed() {
            return 2;
        }
    }

    static final class Leaf extends Base {
        int open() {
            return 4;
        }
    }

    static int calls(Base b, Leaf l) {
        return b.open() + b.closed() + l.closed();
    }

    static int leaf(Leaf l) {
        return l.open() + l.closed();
    }
}
