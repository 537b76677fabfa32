package opt;

// Allocations that stay in their method and allocations that escape.  Each
// allocation stands on a line of its own, and the comment at its end says
// what the escape analysis decides under GENSTACKALLOC: "frame" (the object
// goes to the stack frame, note 337), "heap" (it stays on the heap),
// "run-time" (an array of run-time length allowed in the frame) or
// "run-time heap" (one that is not).
public class Escapes {
  static Object kept;
  Object field;
  int x;
  int y;

  Escapes() {
    x = 1;
  }

  Escapes(int y) {
    this();
    this.y = y;
  }

  static int sum(Escapes e) {
    return e.x + e.y;
  }

  static void remember(Object o) {
    kept = o;
  }

  int get() {
    return x;
  }

  static int virtualOnAParameter(Escapes e) {
    return e.get();
  }

  static int smallArray() {
    int[] a = new int[10]; // frame
    a[3] = 7;
    return a[3] + a.length;
  }

  static int constructorChain() {
    Escapes e = new Escapes(4); // frame
    return e.x + e.y;
  }

  static int passedToAReader() {
    Escapes e = new Escapes(2); // frame
    return sum(e);
  }

  void inField() {
    field = new Escapes(); // heap
  }

  static void inStatic() {
    kept = new int[2]; // heap
  }

  static void inElement(Object[] box) {
    box[0] = new int[2]; // heap
  }

  static int[] returned() {
    return new int[2]; // heap
  }

  static void thrown() {
    RuntimeException e = new RuntimeException(); // heap
    throw e;
  }

  static void madeInAThrow() {
    throw new IllegalStateException(); // heap
  }

  static int toAMethodThatStores() {
    Escapes e = new Escapes(6); // heap
    remember(e);
    return e.x;
  }

  static int ofAnotherClass() {
    Point p = new Point(5, 6); // heap
    return p.x;
  }

  static native int sink(Object o);

  static int toAMethodWithoutBody() {
    int[] a = new int[3]; // heap
    return sink(a);
  }

  static int inALoopAndCopied(int n) {
    Object last = null;
    for (int i = 0; i < n; i++) {
      int[] a = new int[2]; // heap
      last = a;
    }
    return last == null ? 0 : 1;
  }

  static int inALoopNotCopied(int n) {
    int s = 0;
    for (int i = 0; i < n; i++) {
      int[] a = new int[2]; // frame
      a[0] = i;
      s += a[0];
    }
    return s;
  }

  static int overridesFinalize() {
    Finalizing f = new Finalizing(); // heap
    return f.v;
  }

  static int twoDimensions() {
    int[][] m = new int[2][3]; // heap
    return m[1][2];
  }

  static int huge() {
    int[] a = new int[4000000]; // heap
    return a.length;
  }

  static int runTimeLength(int n) {
    int[] a = new int[n]; // run-time
    a[0] = n;
    return a[0];
  }

  static int runTimeLengthInALoop(int n) {
    int s = 0;
    for (int i = 1; i < n; i++) {
      int[] a = new int[i]; // run-time heap
      s += a.length;
    }
    return s;
  }

  static int lockOnAFrameObject() {
    int[] a = new int[3]; // frame
    synchronized (a) {
      a[0] = 1;
    }
    return a[0];
  }

  static int lockOnAParameter(Object p) {
    int r = 0;
    synchronized (p) {
      r++;
    }
    p = new int[3]; // frame
    return ((int[]) p).length + r;
  }
}

class Base {
  int z;

  Base(int z) {
    this.z = z;
  }
}

class Point extends Base {
  int x;
  int y;

  Point(int x, int y) {
    super(x + y);
    this.x = x;
    this.y = y;
  }
}

class Finalizing {
  int v = 1;

  protected void finalize() {
    v = 0;
  }
}
