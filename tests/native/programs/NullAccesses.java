// Accesses through null references, each caught as NullPointerException:
// array lengths and elements, fields near and far from the object's start,
// long fields, virtual, interface and final calls on a null receiver that
// comes from a parameter, a field, an array or another method's result.
// Several of these have no explicit null check: the access itself faults.
interface Shape {
  int corners();
}

class Box implements Shape {
  int w = 2, h = 3;
  long big = 1L << 40;
  Box next;
  int f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
  int far = 99;

  public int corners() {
    return 4;
  }

  int area() {
    return w * h;
  }

  final int perimeter() {
    return 2 * (w + h);
  }
}

public class NullAccesses {
  static Box shared;
  static int caught;

  static Box get(int k) {
    return k == 0 ? null : new Box();
  }

  static Shape shape(int k) {
    return k == 0 ? null : (Shape) new Box();
  }

  static int length(Object o) {
    try {
      return ((int[]) o).length;
    } catch (NullPointerException e) {
      caught++;
      return -1;
    }
  }

  static int element(int[] a, int i) {
    try {
      return a[i];
    } catch (NullPointerException e) {
      caught++;
      return -2;
    }
  }

  static int store(Object[] a, Object v) {
    try {
      a[0] = v;
      return 1;
    } catch (NullPointerException e) {
      caught++;
      return -3;
    }
  }

  static int virtualCall(int k) {
    try {
      Box b = get(k);
      return b.area();
    } catch (NullPointerException e) {
      caught++;
      return -4;
    }
  }

  static int interfaceCall(int k) {
    try {
      Shape s = shape(k);
      return s.corners();
    } catch (NullPointerException e) {
      caught++;
      return -5;
    }
  }

  static int finalCall(int k) {
    try {
      return get(k).perimeter();
    } catch (NullPointerException e) {
      caught++;
      return -6;
    }
  }

  static String fields(Box b) {
    StringBuffer out = new StringBuffer();
    try {
      out.append(b.w);
      out.append(' ').append(b.far);
      out.append(' ').append(b.big);
      b.h = 7;
      out.append(' ').append(b.next.w);
    } catch (NullPointerException e) {
      caught++;
      out.append(" npe");
    }
    return out.toString();
  }

  static int chained(Box b) {
    try {
      return b.next.next.w;
    } catch (NullPointerException e) {
      caught++;
      return -7;
    }
  }

  static int stringLength(String s) {
    try {
      return s.length();
    } catch (NullPointerException e) {
      caught++;
      return -8;
    }
  }

  public static void main(String[] args) {
    int[] three = new int[3];
    Object[] slots = new Object[1];
    System.out.println(length(three) + " " + length(null) + " " + length(new int[0]));
    System.out.println(element(three, 2) + " " + element(null, 0) + " " + element(null, 5));
    System.out.println(store(slots, "x") + " " + store(null, "y"));
    for (int k = 0; k < 2; k++) {
      System.out.println(k + " " + virtualCall(k) + " " + interfaceCall(k) + " " + finalCall(k));
    }
    Box b = new Box();
    System.out.println(fields(b) + " | " + fields(null) + " | " + fields(shared));
    b.next = new Box();
    b.next.w = 11;
    System.out.println(fields(b) + " " + b.h);
    System.out.println(chained(b) + " " + chained(null) + " " + chained(new Box()));
    b.next.next = b;
    System.out.println(chained(b) + " " + chained(b.next));
    Box[] boxes = new Box[3];
    boxes[1] = b;
    for (int i = 0; i < boxes.length; i++) {
      int r;
      try {
        r = boxes[i].area() + boxes[i].far;
      } catch (NullPointerException e) {
        caught++;
        r = -9;
      }
      System.out.println(i + " " + r);
    }
    System.out.println(stringLength("four") + " " + stringLength(null));
    System.out.println("caught " + caught);
  }
}
