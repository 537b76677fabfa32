// Static initialisation order across classes: a class is initialised at
// its first active use, its superclass before it, each once; constants
// need no initialisation.
class Log {
  static StringBuffer text = new StringBuffer();

  static int add(String s) {
    text.append(s).append(' ');
    return text.length();
  }
}

class Parent {
  static int p = Log.add("Parent");
  static final int CONSTANT = 7;

  static void touch() {
    Log.add("Parent.touch");
  }
}

class Child extends Parent {
  static int c = Log.add("Child");
  static int[] table = new int[3];

  static {
    for (int i = 0; i < table.length; i++) table[i] = i * 2 + p;
    Log.add("Child.static-block");
  }
}

class Lazy {
  static int value = Log.add("Lazy");

  static int get() {
    return value;
  }
}

class Cycle1 {
  static int a = Log.add("Cycle1") + Cycle2.b;
}

class Cycle2 {
  static int b = Log.add("Cycle2") + (Cycle1.a == 0 ? 100 : 200);
}

public class StaticInit {
  static int mine = Log.add("StaticInit");

  public static void main(String[] args) {
    Log.add("main");
    int k = Parent.CONSTANT;
    Log.add("constant" + k);
    Parent.touch();
    Log.add("child-table" + Child.table[2]);
    new Child();
    Log.add("lazy" + (Lazy.get() > 0));
    Log.add("cycle" + Cycle1.a + "/" + Cycle2.b);
    System.out.println(Log.text.toString());
  }
}
