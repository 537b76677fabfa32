package opt;

// Classes for the flat-field check (FLATCHECK): private object fields whose
// object could live inside the containing object, and one class for each
// way a field fails.

// Both fields get an object of one size in every constructor and never let
// it out.
public class Flat {
  private int[] buffer;
  private Part part;

  Flat() {
    buffer = new int[4];
    part = new Part();
  }

  Flat(int x) {
    buffer = new int[4];
    part = new Part();
    buffer[0] = x;
  }

  int sum() {
    return buffer[0] + buffer.length + part.v;
  }
}

class Part {
  int v = 3;
}

// No private object field: no report.
class FlatNone {
  int x;
  public int[] shared;
  private int count;
}

class FlatNull {
  private int[] a;

  FlatNull() {
    a = null;
  }
}

class FlatSizes {
  private int[] a;

  FlatSizes() {
    a = new int[3];
  }

  FlatSizes(int x) {
    a = new int[5];
  }
}

class FlatObjects {
  private Part[] parts;

  FlatObjects() {
    parts = new Part[4];
  }
}

class FlatUndefined {
  private int[] a;

  FlatUndefined(int n) {
    a = new int[n];
  }
}

class FlatOneConstructor {
  private int[] a;

  FlatOneConstructor() {
    a = new int[2];
  }

  FlatOneConstructor(int x) {
  }
}

class FlatReturned {
  private int[] a;

  FlatReturned() {
    a = new int[2];
  }

  int[] get() {
    return a;
  }
}

class FlatPassed {
  private Part p;

  FlatPassed() {
    p = new Part();
  }

  static native void take(Object o);

  void give() {
    take(p);
  }
}
