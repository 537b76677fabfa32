// Exceptions through several calls: thrown at the bottom of a chain of
// static, virtual and interface calls and caught at each level in turn;
// catch clauses chosen by the class hierarchy; the exceptions the run time
// raises (division by zero, a null receiver, an index out of bounds, a bad
// cast, a negative array size) crossing frames; deep recursion unwound;
// values computed before the throw kept; a caught exception rethrown
// wrapped as the cause of another.
abstract class AppException extends Exception {
  final int code;

  AppException(String message, int code) {
    super(message);
    this.code = code;
  }
}

class NotFound extends AppException {
  NotFound(String what) {
    super("not found: " + what, 404);
  }
}

class Denied extends AppException {
  Denied(String who) {
    super("denied: " + who, 403);
  }
}

interface Store {
  int lookup(String key) throws AppException;
}

class MapStore implements Store {
  private final String[] keys = {"a", "b", "secret", "zero"};
  private final int[] values = {1, 2, 3, 0};

  public int lookup(String key) throws AppException {
    for (int i = 0; i < keys.length; i++) {
      if (keys[i].equals(key)) {
        if (key.equals("secret")) throw new Denied(key);
        return 100 / values[i];
      }
    }
    throw new NotFound(key);
  }
}

class Service {
  final Store store;
  int calls;

  Service(Store store) {
    this.store = store;
  }

  int fetch(String key) throws AppException {
    calls++;
    return store.lookup(key) * 2;
  }

  int fetchOrDefault(String key, int fallback) {
    try {
      return fetch(key);
    } catch (NotFound e) {
      return fallback;
    } catch (AppException e) {
      return -e.code;
    }
  }
}

public class ExceptionChains {
  static int depth(int n) {
    if (n == 0) {
      int[] small = new int[2];
      return small[n + 5];
    }
    return depth(n - 1) + 1;
  }

  static String runtime(int kind) {
    try {
      return level1(kind);
    } catch (ArithmeticException e) {
      return "arith " + e.getMessage();
    } catch (ArrayIndexOutOfBoundsException e) {
      return "index";
    } catch (NullPointerException e) {
      return "null";
    } catch (ClassCastException e) {
      return "cast";
    } catch (NegativeArraySizeException e) {
      return "negative " + e.getMessage();
    } catch (RuntimeException e) {
      return "runtime " + e.getMessage();
    }
  }

  static String level1(int kind) {
    String s = "l1:" + level2(kind);
    return s;
  }

  static String level2(int kind) {
    int zero = kind - 1;
    switch (kind) {
      case 1: return "" + (10 / zero);
      case 2: return "" + depth(30);
      case 3: {
        String s = kind > 100 ? "x" : null;
        return "" + s.length();
      }
      case 4: {
        Object o = new Integer(kind);
        return (String) o;
      }
      case 5: return "" + new long[zero - 5].length;
      case 6: throw new UnsupportedOperationException("kind 6");
      case 7: return "" + (10L % (long) zero);
      default: return "fine";
    }
  }

  static int unwound;

  static int recurse(int n) {
    try {
      if (n == 0) throw new IllegalStateException("bottom");
      return recurse(n - 1);
    } finally {
      unwound++;
    }
  }

  public static void main(String[] args) {
    Service svc = new Service(new MapStore());
    String[] keys = {"a", "b", "c", "secret", "zero"};
    for (int i = 0; i < keys.length; i++) {
      StringBuffer b = new StringBuffer(keys[i]).append(": ");
      try {
        b.append(svc.fetch(keys[i]));
      } catch (NotFound e) {
        b.append("NotFound ").append(e.getMessage()).append(' ').append(e.code);
      } catch (AppException e) {
        b.append(e.getClass().getName()).append(' ').append(e.getMessage()).append(' ').append(e.code);
      } catch (ArithmeticException e) {
        b.append("arith");
      }
      b.append(" | ").append(svc.fetchOrDefault(keys[i] + "", 7));
      System.out.println(b);
    }
    System.out.println("calls " + svc.calls);
    for (int k = 0; k <= 8; k++) System.out.println(k + " " + runtime(k));
    try {
      recurse(50);
    } catch (IllegalStateException e) {
      System.out.println("recursion " + e.getMessage() + " unwound " + unwound);
    }
    int partial = 0;
    try {
      for (int i = 0; i < 10; i++) {
        partial += i;
        if (i == 6) throw new RuntimeException("stop at " + i);
      }
    } catch (RuntimeException e) {
      System.out.println(e.getMessage() + " partial " + partial);
    }
    try {
      try {
        svc.fetch("missing");
      } catch (AppException e) {
        throw new RuntimeException("wrapped", e);
      }
    } catch (RuntimeException e) {
      Throwable c = e.getCause();
      System.out.println(e.getMessage() + " <- " + c.getMessage() + " " + (c instanceof NotFound) + " "
                         + ((AppException) c).code);
    }
  }
}
