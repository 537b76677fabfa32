// The library's text classes as java's: Character's tests, case mappings
// and digits over Latin-1 and beyond, Boolean, String's searching,
// slicing, trimming, case and comparison, StringBuffer's editing, and the
// messages of their index exceptions.
public class LangText {
  static String bits(char c) {
    return (Character.isLetter(c) ? "L" : "-") + (Character.isDigit(c) ? "D" : "-")
           + (Character.isLetterOrDigit(c) ? "A" : "-") + (Character.isUpperCase(c) ? "U" : "-")
           + (Character.isLowerCase(c) ? "l" : "-") + (Character.isWhitespace(c) ? "W" : "-")
           + (Character.isSpaceChar(c) ? "S" : "-") + (Character.isISOControl(c) ? "C" : "-")
           + (Character.isJavaIdentifierStart(c) ? "J" : "-") + (Character.isJavaIdentifierPart(c) ? "j" : "-");
  }


  interface Step {
    Object run();
  }

  static void attempt(String what, Step s) {
    try {
      System.out.println(what + ": " + s.run());
    } catch (IndexOutOfBoundsException e) {
      System.out.println(what + ": " + e);
    } catch (NegativeArraySizeException e) {
      System.out.println(what + ": " + e);
    }
  }

  public static void main(String[] args) {
    StringBuffer line = new StringBuffer();
    for (int c = 0; c < 256; c++) {
      char ch = (char) c;
      line.append(Integer.toHexString(c)).append(' ').append(bits(ch)).append(' ')
          .append((int) Character.toUpperCase(ch)).append(' ').append((int) Character.toLowerCase(ch)).append(' ')
          .append(Character.digit(ch, 36)).append(' ').append(Character.digit(ch, 16)).append(' ')
          .append(Character.getNumericValue(ch)).append(' ');
      if (c % 4 == 3) {
        System.out.println(line);
        line.setLength(0);
      }
    }
    char[] beyond = {'\u1680', '\u2000', '\u2007', '\u200a', '\u200b', '\u2028', '\u2029', '\u202f', '\u205f',
                     '\u3000', '\ufeff', '\uffff'};
    for (int i = 0; i < beyond.length; i++)
      System.out.println(Integer.toHexString(beyond[i]) + " " + bits(beyond[i]).substring(5, 8));
    for (int r = -1; r <= 37; r += 2)
      System.out.print(Character.forDigit(r / 2, r) == 0 ? "." : String.valueOf(Character.forDigit(r / 2, r)));
    System.out.println();
    System.out.println(Character.digit('z', 35) + " " + Character.digit('z', 36) + " " + Character.digit('5', 1) + " "
                       + Character.MIN_RADIX + Character.MAX_RADIX + " " + (int) Character.MAX_VALUE);
    Character c1 = new Character('x');
    System.out.println(c1 + " " + c1.charValue() + " " + c1.hashCode() + " " + c1.equals(new Character('x')) + " "
                       + c1.compareTo(new Character('a')) + " " + Character.toString('q'));

    Boolean t = Boolean.TRUE;
    System.out.println(t + " " + Boolean.FALSE + " " + new Boolean("TrUe") + " " + new Boolean("yes") + " "
                       + new Boolean(null) + " " + Boolean.valueOf("true").booleanValue() + " " + t.hashCode() + " "
                       + Boolean.FALSE.hashCode() + " " + t.equals(Boolean.valueOf(true)) + " "
                       + (Boolean.valueOf(false) == Boolean.FALSE) + " " + Boolean.toString(false));

    String s = "  Hello, World! Hello!  ";
    String h = s.trim();
    System.out.println("[" + h + "] [" + s.toUpperCase() + "] [" + s.toLowerCase() + "] " + h.length());
    System.out.println(h.indexOf('o') + " " + h.indexOf('o', 5) + " " + h.lastIndexOf('o') + " " + h.lastIndexOf('o', 7)
                       + " " + h.indexOf("Hello") + " " + h.indexOf("Hello", 1) + " " + h.lastIndexOf("Hello") + " "
                       + h.indexOf("xyz") + " " + h.indexOf("") + " " + h.lastIndexOf("") + " " + h.indexOf('o', -5)
                       + " " + h.lastIndexOf('H', 100));
    System.out.println(h.startsWith("Hell") + " " + h.startsWith("World", 7) + " " + h.startsWith("x", 99) + " "
                       + h.endsWith("!") + " " + h.endsWith("") + " " + h.substring(7) + "|" + h.substring(0, 5) + "|"
                       + h.substring(5, 5) + "|" + h.replace('l', 'L') + "|" + h.replace('q', 'z') + "|" + h.concat("?"));
    System.out.println("abc".compareTo("abd") + " " + "abc".compareTo("ab") + " " + "B".compareTo("a") + " "
                       + "same".compareTo("same") + " " + "Straße".equalsIgnoreCase("STRASSE") + " "
                       + "ÀÉÎ".equalsIgnoreCase("àéî") + " " + "x".equalsIgnoreCase(null) + " " + "straße".toUpperCase()
                       + " " + "ÿµ".toUpperCase().length() + " " + "ÀB".toLowerCase() + " " + "".trim().length() + " "
                       + "\t\n x \r".trim() + ".");
    System.out.println("hello".hashCode() + " " + "".hashCode() + " " + new String("hi").equals("hi") + " "
                       + (new String("hi") == "hi") + " " + (new String("hi").intern() == "hi") + " "
                       + String.valueOf(new char[] {'o', 'k'}) + " " + String.valueOf(3.5f) + " " + String.valueOf(true)
                       + " " + String.valueOf('c') + " " + String.valueOf((Object) null) + " " + String.valueOf(-7L));

    StringBuffer b = new StringBuffer("0123456789");
    b.insert(0, "<").insert(b.length(), '>').insert(3, 42).insert(1, true).insert(2, 1.5).insert(2, 2.5f)
        .insert(0, 7L).insert(1, (Object) null);
    System.out.println(b + " " + b.length());
    b.delete(0, 5).deleteCharAt(0).replace(2, 6, "xy").reverse();
    System.out.println(b + " " + b.indexOf("xy") + " " + b.indexOf("yx") + " " + b.lastIndexOf("7") + " "
                       + b.substring(3) + " " + b.substring(1, 4) + " " + b.charAt(2));
    b.setCharAt(0, '#');
    b.setLength(4);
    b.append(new char[] {'a', 'b', 'c', 'd'}, 1, 2).append((String) null).append(1e-5).append(-0.0f).append('!');
    System.out.println(b + " " + b.length());
    b.delete(3, 100);
    System.out.println(b + " " + b.length() + " " + new StringBuffer().append(b).append(b));

    final StringBuffer e = new StringBuffer("abc");
    attempt("charAt 10", new Step() {
      public Object run() {
        return String.valueOf("abc".charAt(10));
      }
    });
    attempt("charAt -1", new Step() {
      public Object run() {
        return String.valueOf("abc".charAt(-1));
      }
    });
    attempt("substring 2 1", new Step() {
      public Object run() {
        return "abc".substring(2, 1);
      }
    });
    attempt("substring -1", new Step() {
      public Object run() {
        return "abc".substring(-1);
      }
    });
    attempt("substring 4", new Step() {
      public Object run() {
        return "abc".substring(4);
      }
    });
    attempt("getChars", new Step() {
      public Object run() {
        "abc".getChars(0, 3, new char[2], 0);
        return "copied";
      }
    });
    attempt("new String", new Step() {
      public Object run() {
        return new String(new char[3], 2, 2);
      }
    });
    attempt("buffer charAt", new Step() {
      public Object run() {
        return String.valueOf(e.charAt(3));
      }
    });
    attempt("buffer setCharAt", new Step() {
      public Object run() {
        e.setCharAt(-1, 'x');
        return e;
      }
    });
    attempt("buffer insert", new Step() {
      public Object run() {
        return e.insert(4, "x");
      }
    });
    attempt("buffer delete", new Step() {
      public Object run() {
        return e.delete(2, 1);
      }
    });
    attempt("buffer deleteCharAt", new Step() {
      public Object run() {
        return e.deleteCharAt(3);
      }
    });
    attempt("buffer replace", new Step() {
      public Object run() {
        return e.replace(4, 5, "x");
      }
    });
    attempt("buffer substring", new Step() {
      public Object run() {
        return e.substring(2, 5);
      }
    });
    attempt("buffer setLength", new Step() {
      public Object run() {
        e.setLength(-1);
        return e;
      }
    });
    attempt("buffer append", new Step() {
      public Object run() {
        return e.append(new char[3], 2, 2);
      }
    });
    attempt("buffer capacity", new Step() {
      public Object run() {
        return new StringBuffer(-1);
      }
    });
    System.out.println(e);
  }
}
