// Objects without floating point: fields, constructors calling each other,
// virtual calls through three levels, super calls, interface calls through
// two interfaces and an inherited implementation, abstract methods,
// instanceof and casts with ClassCastException, toString and equals
// overridden, static and instance fields of several classes.
interface Counter {
  int next();
}

interface Labelled {
  String label();
}

abstract class Animal implements Labelled {
  static int created;
  protected final String name;
  protected int legs;

  Animal(String name, int legs) {
    this.name = name;
    this.legs = legs;
    created++;
  }

  Animal(String name) {
    this(name, 4);
  }

  abstract String sound();

  public String label() {
    return name + " (" + legs + " legs)";
  }

  String speak() {
    return label() + " says " + sound();
  }

  public String toString() {
    return "Animal " + name;
  }
}

class Dog extends Animal implements Counter {
  private int barks;

  Dog(String name) {
    super(name);
  }

  String sound() {
    return "woof";
  }

  public int next() {
    return ++barks;
  }
}

class Puppy extends Dog {
  Puppy(String name) {
    super(name);
  }

  String sound() {
    return "yip, not " + super.sound();
  }

  public String label() {
    return "little " + super.label();
  }
}

class Bird extends Animal {
  Bird(String name) {
    super(name, 2);
  }

  String sound() {
    return "tweet";
  }

  public boolean equals(Object o) {
    return o instanceof Bird && ((Bird) o).name.equals(name);
  }

  public String toString() {
    return "Bird " + name;
  }
}

class Steps implements Counter {
  private int at;
  private final int step;

  Steps(int start, int step) {
    at = start;
    this.step = step;
  }

  public int next() {
    at += step;
    return at;
  }
}

public class Objects {
  static String count(Counter c, int times) {
    StringBuffer b = new StringBuffer();
    for (int i = 0; i < times; i++) {
      if (i > 0) b.append(',');
      b.append(c.next());
    }
    return b.toString();
  }

  static String kind(Object o) {
    if (o instanceof Puppy) return "puppy";
    if (o instanceof Dog) return "dog";
    if (o instanceof Animal) return "animal";
    if (o instanceof Counter) return "counter";
    return "object";
  }

  public static void main(String[] args) {
    Animal[] zoo = {new Dog("rex"), new Puppy("bit"), new Bird("tweety")};
    for (int i = 0; i < zoo.length; i++) {
      System.out.println(zoo[i].speak());
      Labelled l = zoo[i];
      System.out.println("  label " + l.label() + ", kind " + kind(zoo[i]) + ", " + zoo[i]);
    }
    System.out.println("created " + Animal.created);
    System.out.println("dog counts " + count((Dog) zoo[0], 3) + ", puppy " + count((Counter) zoo[1], 2));
    System.out.println("steps " + count(new Steps(10, -3), 5) + ", kind " + kind(new Steps(0, 1)) + ", "
                       + kind("text"));
    Object bird = zoo[2];
    System.out.println("equals " + bird.equals(new Bird("tweety")) + " " + bird.equals(new Bird("other")) + " "
                       + bird.equals(zoo[0]) + " " + zoo[0].equals(zoo[0]));
    try {
      Counter c = (Counter) bird;
      System.out.println("no exception " + c.next());
    } catch (ClassCastException e) {
      System.out.println("Bird to Counter: ClassCastException");
    }
    try {
      Dog d = (Dog) (Object) zoo[1];
      System.out.println("Puppy to Dog: " + d.sound());
      Puppy p = (Puppy) (Object) zoo[0];
      System.out.println("no exception " + p);
    } catch (ClassCastException e) {
      System.out.println("Dog to Puppy: ClassCastException");
    }
    Animal none = null;
    try {
      System.out.println(none.speak());
    } catch (NullPointerException e) {
      System.out.println("call on null: NullPointerException");
    }
    System.out.println("created " + Animal.created);
  }
}
