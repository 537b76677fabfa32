// A conditional whose arms compute their values (calls, string
// concatenation) under a compound condition joins the arms in a temporary.
// The temporary took the type of the first arm it was given, an interface
// here, and the other arm, a String, was converted to it: natc reported
// the String as not implementing the interface.  The temporary is now of
// the arms' common type.  The program compiles under option set default.
public class UnrelatedArmsMeet {
  static interface I0 {
    int f();
  }

  static interface I1 {
    int g();
  }

  static class C2 implements I0 {
    public int f() {
      return 3;
    }

    public String toString() {
      return "C2";
    }
  }

  static class C3 implements I1 {
    public int g() {
      return 4;
    }

    public String toString() {
      return "C3";
    }
  }

  static class C4 extends C2 implements I1 {
    public int g() {
      return 5;
    }

    public String toString() {
      return "C4";
    }
  }

  static Object t4;
  static boolean t6;

  static I0 m0(int x) {
    return x > 1 ? (I0) new C4() : new C2();
  }

  static I1 m1(int x) {
    return x > 1 ? (I1) new C4() : new C3();
  }

  static void run(char s0, String s2, int k) {
    t4 = ((t6 ? (t6 ? t6 : t6) : (s0 >= ((char) 32768))) ? ((Object) (s2 + ((char) 65))) : ((Object) m0(k)));
    System.out.println("string/iface " + t4);
    t4 = ((t6 ? (t6 ? t6 : t6) : (s0 >= ((char) 32768))) ? ((Object) m0(k)) : ((Object) (s2 + ((char) 66))));
    System.out.println("iface/string " + t4);
    Object o = ((t6 ? (k > 0 ? t6 : !t6) : (s0 == 'b')) ? ((Object) m1(k)) : ((Object) m0(k)));
    System.out.println("iface/iface " + o);
    Object[] row = new Object[] {((t6 ? (k > 0 ? t6 : !t6) : (s0 == 'a')) ? ((Object) new C3()) : ((Object) m0(k)))};
    System.out.println("class/iface " + row[0]);
    o = ((t6 ? (k > 1 ? t6 : !t6) : (s0 == 'a')) ? ((Object) new int[k + 1]) : ((Object) m1(k)));
    System.out.println("array/iface " + (o instanceof int[] ? "int[" + ((int[]) o).length + "]" : o.toString()));
    System.out.println("hash " + String.valueOf((t6 ? (k > 1 ? t6 : !t6) : (s0 == 'a')) ? (Object) m1(k) : (Object) (s2 + k)));
  }

  public static void main(String[] args) {
    run('a', "x", 0);
    run('b', "y", 2);
    t6 = true;
    run('b', "z", 1);
    run('a', "w", 2);
    run('a', "v", 0);
  }
}
