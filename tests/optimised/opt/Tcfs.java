package opt;

// Try statements for the try/catch statistics: one method per case, each
// named after what the statistics decide for its try statement.
public class Tcfs {
  static int[] table = new int[4];
  int f;

  static native int sink(int c) throws Checked;

  static void mayThrow(int c) throws Checked {
    if (c > 2) throw new Checked();
  }

  static int harmless(int c) {
    return c + 1;
  }

  // Only its own throw of a checked exception: rewritten into a jump.
  static int currentlySafe(int c) {
    int r = 0;
    try {
      if (c > 0) throw new Checked();
      r = 1;
    } catch (Checked e) {
      r = 2;
    }
    return r;
  }

  static int divisionByAVariable(int a, int b) {
    try {
      return a / b;
    } catch (ArithmeticException e) {
      return 0;
    }
  }

  static int divisionByTwo(int a) {
    try {
      return a / 2;
    } catch (ArithmeticException e) {
      return 0;
    }
  }

  static int virtualCall(Object o) {
    try {
      return o.hashCode();
    } catch (RuntimeException e) {
      return 0;
    }
  }

  static int lengthUnderAChecked(int[] a) {
    try {
      if (a.length > 3) throw new Checked();
      return a.length;
    } catch (Checked e) {
      return -1;
    }
  }

  static int tryFinally(int a) {
    int r = a;
    try {
      r = r * 3;
    } finally {
      r--;
    }
    return r;
  }

  static int indexCheck(int i) {
    try {
      return table[i];
    } catch (ArrayIndexOutOfBoundsException e) {
      return -1;
    }
  }

  static int nullDereference(Tcfs t) {
    try {
      return t.f;
    } catch (NullPointerException e) {
      return 0;
    }
  }

  static int nativeCall(int c) {
    try {
      return sink(c);
    } catch (Checked e) {
      return -1;
    }
  }

  static int callThatMayThrow(int c) {
    try {
      mayThrow(c);
      return 1;
    } catch (Checked e) {
      return 0;
    }
  }

  static int callThatCannotThrow(int c) {
    try {
      if (c < 0) throw new Checked();
      return harmless(c);
    } catch (Checked e) {
      return 0;
    }
  }

  // The inner try is currently safe; the outer one keeps its handler, for
  // the inner handler rethrows what it does not catch.
  static int nested(int c) {
    int r = 0;
    try {
      r = 1;
      try {
        if (c > 1) throw new OtherChecked();
        if (c > 0) throw new Checked();
      } catch (OtherChecked e) {
        r = 2;
      }
      if (c < 0) throw new Checked();
    } catch (Checked e) {
      r = 3;
    }
    return r;
  }
}

class Checked extends Exception {
}

class OtherChecked extends Exception {
}
