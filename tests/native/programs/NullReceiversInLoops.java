// Virtual and interface calls on the elements of an array in a loop inside
// a try that catches NullPointerException, an element being null: the
// dispatch through the null element (its descriptor below the reference)
// throws, in the loops that loop versioning copies without index checks as
// in the others.
interface Valued {
  int valued();
}

class Base implements Valued {
  int v;

  Base(int v) {
    this.v = v;
  }

  int virt() {
    return v;
  }

  public int valued() {
    return v + 1;
  }
}

class Derived extends Base {
  Derived(int v) {
    super(v);
  }

  int virt() {
    return v * 10;
  }
}

public class NullReceiversInLoops {
  static Base[] shared;

  static int counted(Base[] r, int n) {
    int s = 0;
    try {
      for (int i = 0; i < n; i++) s += r[i].virt();
    } catch (NullPointerException e) {
      s = -s - 1;
    }
    return s;
  }

  static int overLength(Base[] r) {
    int s = 0;
    try {
      for (int i = 0; i < r.length; i++) {
        s += r[i].virt();
        s ^= i;
      }
    } catch (NullPointerException e) {
      s += 1000;
    }
    return s;
  }

  static int staticArray() {
    int s = 0;
    try {
      for (int i = 0; i < shared.length; i++) s += shared[i].virt();
    } catch (NullPointerException e) {
      s += 1000;
    }
    return s;
  }

  static int throughInterface(Valued[] r, int n) {
    int s = 0;
    try {
      for (int i = 1; i < n; i++) s += r[i - 1].valued();
    } catch (NullPointerException e) {
      s += 1000;
    }
    return s;
  }

  static int castElements(Object[] r) {
    int s = 0;
    try {
      for (int i = 0; i < r.length; i++) s += ((Base) r[i]).virt();
    } catch (NullPointerException e) {
      s += 1000;
    }
    return s;
  }

  static int rows(Base[][] m) {
    int s = 0;
    try {
      for (int i = 0; i < m.length; i++)
        for (int j = 0; j < m[i].length; j++) s += m[i][j].virt();
    } catch (NullPointerException e) {
      s += 1000;
    }
    return s;
  }

  static int twiceAndIndexes(Base[] r, int lo, int hi) {
    int s = 0;
    try {
      for (int i = lo; i < hi; i++) s += r[i].virt() + r[i].v;
    } catch (NullPointerException e) {
      s += 1000;
    } catch (ArrayIndexOutOfBoundsException e) {
      s += 2000;
    }
    return s;
  }

  static int local() {
    Base[] r = new Base[3];
    r[0] = new Base(1);
    r[2] = new Derived(2);
    int s = 0;
    try {
      for (int i = 0; i < 3; i++) s += r[i].virt();
    } catch (NullPointerException e) {
      s += 100;
    }
    return s;
  }

  public static void main(String[] args) {
    Base[] r = {new Base(3), null, new Derived(5), new Base(7)};
    Base[] full = {new Base(1), new Derived(2), new Base(3)};
    shared = r;
    System.out.println(counted(r, 4) + " " + counted(r, 1) + " " + counted(full, 3));
    System.out.println(overLength(r) + " " + overLength(full) + " " + staticArray());
    System.out.println(throughInterface(r, 4) + " " + throughInterface(r, 2) + " " + throughInterface(full, 4));
    System.out.println(castElements(r) + " " + castElements(full));
    Base[][] m = {{new Base(1), new Derived(5)}, {new Base(2), null}};
    System.out.println(rows(m) + " " + twiceAndIndexes(r, 2, 4) + " " + twiceAndIndexes(r, 0, 4) + " "
        + twiceAndIndexes(full, 1, 5) + " " + local());
    Base[] many = new Base[100];
    for (int i = 0; i < 100; i++) many[i] = i == 50 ? null : (i % 3 == 0 ? new Derived(i) : new Base(i));
    System.out.println(counted(many, 100) + " " + counted(many, 50) + " " + overLength(many));
  }
}
