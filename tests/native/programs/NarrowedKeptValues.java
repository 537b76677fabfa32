// Narrowing casts of values that are also kept: (byte), (short) and (char)
// of ++x, x++, x += k and x-- where x is an int, short or char static,
// instance field, local or array element, the narrowed value passed as a
// double, float, long and int argument and compared; x is printed
// afterwards.  The narrowed value may share the register of x, which must
// still hold x whole when it is stored or used again.
public class NarrowedKeptValues {
  static int sI;
  static short sS;
  static char sC;
  static int[] aI = new int[3];
  static short[] aS = new short[3];
  static char[] aC = new char[3];

  static class Kept {
    int fI;
    short fS;
    char fC;
  }

  static void d(double v) { System.out.print(" d" + v); }
  static void f(float v) { System.out.print(" f" + v); }
  static void l(long v) { System.out.print(" l" + v); }
  static void i(int v) { System.out.print(" i" + v); }

  static void staticInt(int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++sI)); f((float) (byte) (++sI)); l((long) (byte) (++sI));
        i((byte) (++sI)); if ((byte) (++sI) > 1) i(-1); break;
      case 1: d((double) (byte) (sI++)); f((float) (byte) (sI++)); l((long) (byte) (sI++));
        i((byte) (sI++)); if ((byte) (sI++) > 1) i(-1); break;
      case 2: d((double) (byte) (sI += k)); f((float) (byte) (sI += k)); l((long) (byte) (sI += k));
        i((byte) (sI += k)); if ((byte) (sI += k) > 1) i(-1); break;
      case 3: d((double) (byte) (sI--)); f((float) (byte) (sI--)); l((long) (byte) (sI--));
        i((byte) (sI--)); if ((byte) (sI--) > 1) i(-1); break;
      case 4: d((double) (short) (++sI)); f((float) (short) (++sI)); l((long) (short) (++sI));
        i((short) (++sI)); if ((short) (++sI) > 1) i(-1); break;
      case 5: d((double) (short) (sI++)); f((float) (short) (sI++)); l((long) (short) (sI++));
        i((short) (sI++)); if ((short) (sI++) > 1) i(-1); break;
      case 6: d((double) (short) (sI += k)); f((float) (short) (sI += k)); l((long) (short) (sI += k));
        i((short) (sI += k)); if ((short) (sI += k) > 1) i(-1); break;
      case 7: d((double) (short) (sI--)); f((float) (short) (sI--)); l((long) (short) (sI--));
        i((short) (sI--)); if ((short) (sI--) > 1) i(-1); break;
      case 8: d((double) (char) (++sI)); f((float) (char) (++sI)); l((long) (char) (++sI));
        i((char) (++sI)); if ((char) (++sI) > 1) i(-1); break;
      case 9: d((double) (char) (sI++)); f((float) (char) (sI++)); l((long) (char) (sI++));
        i((char) (sI++)); if ((char) (sI++) > 1) i(-1); break;
      case 10: d((double) (char) (sI += k)); f((float) (char) (sI += k)); l((long) (char) (sI += k));
        i((char) (sI += k)); if ((char) (sI += k) > 1) i(-1); break;
      case 11: d((double) (char) (sI--)); f((float) (char) (sI--)); l((long) (char) (sI--));
        i((char) (sI--)); if ((char) (sI--) > 1) i(-1); break;
    }
  }

  static void staticShort(int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++sS)); f((float) (byte) (++sS)); l((long) (byte) (++sS));
        i((byte) (++sS)); if ((byte) (++sS) > 1) i(-1); break;
      case 1: d((double) (byte) (sS++)); f((float) (byte) (sS++)); l((long) (byte) (sS++));
        i((byte) (sS++)); if ((byte) (sS++) > 1) i(-1); break;
      case 2: d((double) (byte) (sS += k)); f((float) (byte) (sS += k)); l((long) (byte) (sS += k));
        i((byte) (sS += k)); if ((byte) (sS += k) > 1) i(-1); break;
      case 3: d((double) (byte) (sS--)); f((float) (byte) (sS--)); l((long) (byte) (sS--));
        i((byte) (sS--)); if ((byte) (sS--) > 1) i(-1); break;
      case 4: d((double) (short) (++sS)); f((float) (short) (++sS)); l((long) (short) (++sS));
        i((short) (++sS)); if ((short) (++sS) > 1) i(-1); break;
      case 5: d((double) (short) (sS++)); f((float) (short) (sS++)); l((long) (short) (sS++));
        i((short) (sS++)); if ((short) (sS++) > 1) i(-1); break;
      case 6: d((double) (short) (sS += k)); f((float) (short) (sS += k)); l((long) (short) (sS += k));
        i((short) (sS += k)); if ((short) (sS += k) > 1) i(-1); break;
      case 7: d((double) (short) (sS--)); f((float) (short) (sS--)); l((long) (short) (sS--));
        i((short) (sS--)); if ((short) (sS--) > 1) i(-1); break;
      case 8: d((double) (char) (++sS)); f((float) (char) (++sS)); l((long) (char) (++sS));
        i((char) (++sS)); if ((char) (++sS) > 1) i(-1); break;
      case 9: d((double) (char) (sS++)); f((float) (char) (sS++)); l((long) (char) (sS++));
        i((char) (sS++)); if ((char) (sS++) > 1) i(-1); break;
      case 10: d((double) (char) (sS += k)); f((float) (char) (sS += k)); l((long) (char) (sS += k));
        i((char) (sS += k)); if ((char) (sS += k) > 1) i(-1); break;
      case 11: d((double) (char) (sS--)); f((float) (char) (sS--)); l((long) (char) (sS--));
        i((char) (sS--)); if ((char) (sS--) > 1) i(-1); break;
    }
  }

  static void staticChar(int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++sC)); f((float) (byte) (++sC)); l((long) (byte) (++sC));
        i((byte) (++sC)); if ((byte) (++sC) > 1) i(-1); break;
      case 1: d((double) (byte) (sC++)); f((float) (byte) (sC++)); l((long) (byte) (sC++));
        i((byte) (sC++)); if ((byte) (sC++) > 1) i(-1); break;
      case 2: d((double) (byte) (sC += k)); f((float) (byte) (sC += k)); l((long) (byte) (sC += k));
        i((byte) (sC += k)); if ((byte) (sC += k) > 1) i(-1); break;
      case 3: d((double) (byte) (sC--)); f((float) (byte) (sC--)); l((long) (byte) (sC--));
        i((byte) (sC--)); if ((byte) (sC--) > 1) i(-1); break;
      case 4: d((double) (short) (++sC)); f((float) (short) (++sC)); l((long) (short) (++sC));
        i((short) (++sC)); if ((short) (++sC) > 1) i(-1); break;
      case 5: d((double) (short) (sC++)); f((float) (short) (sC++)); l((long) (short) (sC++));
        i((short) (sC++)); if ((short) (sC++) > 1) i(-1); break;
      case 6: d((double) (short) (sC += k)); f((float) (short) (sC += k)); l((long) (short) (sC += k));
        i((short) (sC += k)); if ((short) (sC += k) > 1) i(-1); break;
      case 7: d((double) (short) (sC--)); f((float) (short) (sC--)); l((long) (short) (sC--));
        i((short) (sC--)); if ((short) (sC--) > 1) i(-1); break;
      case 8: d((double) (char) (++sC)); f((float) (char) (++sC)); l((long) (char) (++sC));
        i((char) (++sC)); if ((char) (++sC) > 1) i(-1); break;
      case 9: d((double) (char) (sC++)); f((float) (char) (sC++)); l((long) (char) (sC++));
        i((char) (sC++)); if ((char) (sC++) > 1) i(-1); break;
      case 10: d((double) (char) (sC += k)); f((float) (char) (sC += k)); l((long) (char) (sC += k));
        i((char) (sC += k)); if ((char) (sC += k) > 1) i(-1); break;
      case 11: d((double) (char) (sC--)); f((float) (char) (sC--)); l((long) (char) (sC--));
        i((char) (sC--)); if ((char) (sC--) > 1) i(-1); break;
    }
  }

  static void fieldInt(Kept o, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++o.fI)); f((float) (byte) (++o.fI)); l((long) (byte) (++o.fI));
        i((byte) (++o.fI)); if ((byte) (++o.fI) > 1) i(-1); break;
      case 1: d((double) (byte) (o.fI++)); f((float) (byte) (o.fI++)); l((long) (byte) (o.fI++));
        i((byte) (o.fI++)); if ((byte) (o.fI++) > 1) i(-1); break;
      case 2: d((double) (byte) (o.fI += k)); f((float) (byte) (o.fI += k)); l((long) (byte) (o.fI += k));
        i((byte) (o.fI += k)); if ((byte) (o.fI += k) > 1) i(-1); break;
      case 3: d((double) (byte) (o.fI--)); f((float) (byte) (o.fI--)); l((long) (byte) (o.fI--));
        i((byte) (o.fI--)); if ((byte) (o.fI--) > 1) i(-1); break;
      case 4: d((double) (short) (++o.fI)); f((float) (short) (++o.fI)); l((long) (short) (++o.fI));
        i((short) (++o.fI)); if ((short) (++o.fI) > 1) i(-1); break;
      case 5: d((double) (short) (o.fI++)); f((float) (short) (o.fI++)); l((long) (short) (o.fI++));
        i((short) (o.fI++)); if ((short) (o.fI++) > 1) i(-1); break;
      case 6: d((double) (short) (o.fI += k)); f((float) (short) (o.fI += k)); l((long) (short) (o.fI += k));
        i((short) (o.fI += k)); if ((short) (o.fI += k) > 1) i(-1); break;
      case 7: d((double) (short) (o.fI--)); f((float) (short) (o.fI--)); l((long) (short) (o.fI--));
        i((short) (o.fI--)); if ((short) (o.fI--) > 1) i(-1); break;
      case 8: d((double) (char) (++o.fI)); f((float) (char) (++o.fI)); l((long) (char) (++o.fI));
        i((char) (++o.fI)); if ((char) (++o.fI) > 1) i(-1); break;
      case 9: d((double) (char) (o.fI++)); f((float) (char) (o.fI++)); l((long) (char) (o.fI++));
        i((char) (o.fI++)); if ((char) (o.fI++) > 1) i(-1); break;
      case 10: d((double) (char) (o.fI += k)); f((float) (char) (o.fI += k)); l((long) (char) (o.fI += k));
        i((char) (o.fI += k)); if ((char) (o.fI += k) > 1) i(-1); break;
      case 11: d((double) (char) (o.fI--)); f((float) (char) (o.fI--)); l((long) (char) (o.fI--));
        i((char) (o.fI--)); if ((char) (o.fI--) > 1) i(-1); break;
    }
  }

  static void fieldShort(Kept o, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++o.fS)); f((float) (byte) (++o.fS)); l((long) (byte) (++o.fS));
        i((byte) (++o.fS)); if ((byte) (++o.fS) > 1) i(-1); break;
      case 1: d((double) (byte) (o.fS++)); f((float) (byte) (o.fS++)); l((long) (byte) (o.fS++));
        i((byte) (o.fS++)); if ((byte) (o.fS++) > 1) i(-1); break;
      case 2: d((double) (byte) (o.fS += k)); f((float) (byte) (o.fS += k)); l((long) (byte) (o.fS += k));
        i((byte) (o.fS += k)); if ((byte) (o.fS += k) > 1) i(-1); break;
      case 3: d((double) (byte) (o.fS--)); f((float) (byte) (o.fS--)); l((long) (byte) (o.fS--));
        i((byte) (o.fS--)); if ((byte) (o.fS--) > 1) i(-1); break;
      case 4: d((double) (short) (++o.fS)); f((float) (short) (++o.fS)); l((long) (short) (++o.fS));
        i((short) (++o.fS)); if ((short) (++o.fS) > 1) i(-1); break;
      case 5: d((double) (short) (o.fS++)); f((float) (short) (o.fS++)); l((long) (short) (o.fS++));
        i((short) (o.fS++)); if ((short) (o.fS++) > 1) i(-1); break;
      case 6: d((double) (short) (o.fS += k)); f((float) (short) (o.fS += k)); l((long) (short) (o.fS += k));
        i((short) (o.fS += k)); if ((short) (o.fS += k) > 1) i(-1); break;
      case 7: d((double) (short) (o.fS--)); f((float) (short) (o.fS--)); l((long) (short) (o.fS--));
        i((short) (o.fS--)); if ((short) (o.fS--) > 1) i(-1); break;
      case 8: d((double) (char) (++o.fS)); f((float) (char) (++o.fS)); l((long) (char) (++o.fS));
        i((char) (++o.fS)); if ((char) (++o.fS) > 1) i(-1); break;
      case 9: d((double) (char) (o.fS++)); f((float) (char) (o.fS++)); l((long) (char) (o.fS++));
        i((char) (o.fS++)); if ((char) (o.fS++) > 1) i(-1); break;
      case 10: d((double) (char) (o.fS += k)); f((float) (char) (o.fS += k)); l((long) (char) (o.fS += k));
        i((char) (o.fS += k)); if ((char) (o.fS += k) > 1) i(-1); break;
      case 11: d((double) (char) (o.fS--)); f((float) (char) (o.fS--)); l((long) (char) (o.fS--));
        i((char) (o.fS--)); if ((char) (o.fS--) > 1) i(-1); break;
    }
  }

  static void fieldChar(Kept o, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++o.fC)); f((float) (byte) (++o.fC)); l((long) (byte) (++o.fC));
        i((byte) (++o.fC)); if ((byte) (++o.fC) > 1) i(-1); break;
      case 1: d((double) (byte) (o.fC++)); f((float) (byte) (o.fC++)); l((long) (byte) (o.fC++));
        i((byte) (o.fC++)); if ((byte) (o.fC++) > 1) i(-1); break;
      case 2: d((double) (byte) (o.fC += k)); f((float) (byte) (o.fC += k)); l((long) (byte) (o.fC += k));
        i((byte) (o.fC += k)); if ((byte) (o.fC += k) > 1) i(-1); break;
      case 3: d((double) (byte) (o.fC--)); f((float) (byte) (o.fC--)); l((long) (byte) (o.fC--));
        i((byte) (o.fC--)); if ((byte) (o.fC--) > 1) i(-1); break;
      case 4: d((double) (short) (++o.fC)); f((float) (short) (++o.fC)); l((long) (short) (++o.fC));
        i((short) (++o.fC)); if ((short) (++o.fC) > 1) i(-1); break;
      case 5: d((double) (short) (o.fC++)); f((float) (short) (o.fC++)); l((long) (short) (o.fC++));
        i((short) (o.fC++)); if ((short) (o.fC++) > 1) i(-1); break;
      case 6: d((double) (short) (o.fC += k)); f((float) (short) (o.fC += k)); l((long) (short) (o.fC += k));
        i((short) (o.fC += k)); if ((short) (o.fC += k) > 1) i(-1); break;
      case 7: d((double) (short) (o.fC--)); f((float) (short) (o.fC--)); l((long) (short) (o.fC--));
        i((short) (o.fC--)); if ((short) (o.fC--) > 1) i(-1); break;
      case 8: d((double) (char) (++o.fC)); f((float) (char) (++o.fC)); l((long) (char) (++o.fC));
        i((char) (++o.fC)); if ((char) (++o.fC) > 1) i(-1); break;
      case 9: d((double) (char) (o.fC++)); f((float) (char) (o.fC++)); l((long) (char) (o.fC++));
        i((char) (o.fC++)); if ((char) (o.fC++) > 1) i(-1); break;
      case 10: d((double) (char) (o.fC += k)); f((float) (char) (o.fC += k)); l((long) (char) (o.fC += k));
        i((char) (o.fC += k)); if ((char) (o.fC += k) > 1) i(-1); break;
      case 11: d((double) (char) (o.fC--)); f((float) (char) (o.fC--)); l((long) (char) (o.fC--));
        i((char) (o.fC--)); if ((char) (o.fC--) > 1) i(-1); break;
    }
  }

  static void localInt(int x, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++x)); f((float) (byte) (++x)); l((long) (byte) (++x));
        i((byte) (++x)); if ((byte) (++x) > 1) i(-1); break;
      case 1: d((double) (byte) (x++)); f((float) (byte) (x++)); l((long) (byte) (x++));
        i((byte) (x++)); if ((byte) (x++) > 1) i(-1); break;
      case 2: d((double) (byte) (x += k)); f((float) (byte) (x += k)); l((long) (byte) (x += k));
        i((byte) (x += k)); if ((byte) (x += k) > 1) i(-1); break;
      case 3: d((double) (byte) (x--)); f((float) (byte) (x--)); l((long) (byte) (x--));
        i((byte) (x--)); if ((byte) (x--) > 1) i(-1); break;
      case 4: d((double) (short) (++x)); f((float) (short) (++x)); l((long) (short) (++x));
        i((short) (++x)); if ((short) (++x) > 1) i(-1); break;
      case 5: d((double) (short) (x++)); f((float) (short) (x++)); l((long) (short) (x++));
        i((short) (x++)); if ((short) (x++) > 1) i(-1); break;
      case 6: d((double) (short) (x += k)); f((float) (short) (x += k)); l((long) (short) (x += k));
        i((short) (x += k)); if ((short) (x += k) > 1) i(-1); break;
      case 7: d((double) (short) (x--)); f((float) (short) (x--)); l((long) (short) (x--));
        i((short) (x--)); if ((short) (x--) > 1) i(-1); break;
      case 8: d((double) (char) (++x)); f((float) (char) (++x)); l((long) (char) (++x));
        i((char) (++x)); if ((char) (++x) > 1) i(-1); break;
      case 9: d((double) (char) (x++)); f((float) (char) (x++)); l((long) (char) (x++));
        i((char) (x++)); if ((char) (x++) > 1) i(-1); break;
      case 10: d((double) (char) (x += k)); f((float) (char) (x += k)); l((long) (char) (x += k));
        i((char) (x += k)); if ((char) (x += k) > 1) i(-1); break;
      case 11: d((double) (char) (x--)); f((float) (char) (x--)); l((long) (char) (x--));
        i((char) (x--)); if ((char) (x--) > 1) i(-1); break;
    }
    System.out.print(" x=" + (int) x);
  }

  static void localShort(short x, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++x)); f((float) (byte) (++x)); l((long) (byte) (++x));
        i((byte) (++x)); if ((byte) (++x) > 1) i(-1); break;
      case 1: d((double) (byte) (x++)); f((float) (byte) (x++)); l((long) (byte) (x++));
        i((byte) (x++)); if ((byte) (x++) > 1) i(-1); break;
      case 2: d((double) (byte) (x += k)); f((float) (byte) (x += k)); l((long) (byte) (x += k));
        i((byte) (x += k)); if ((byte) (x += k) > 1) i(-1); break;
      case 3: d((double) (byte) (x--)); f((float) (byte) (x--)); l((long) (byte) (x--));
        i((byte) (x--)); if ((byte) (x--) > 1) i(-1); break;
      case 4: d((double) (short) (++x)); f((float) (short) (++x)); l((long) (short) (++x));
        i((short) (++x)); if ((short) (++x) > 1) i(-1); break;
      case 5: d((double) (short) (x++)); f((float) (short) (x++)); l((long) (short) (x++));
        i((short) (x++)); if ((short) (x++) > 1) i(-1); break;
      case 6: d((double) (short) (x += k)); f((float) (short) (x += k)); l((long) (short) (x += k));
        i((short) (x += k)); if ((short) (x += k) > 1) i(-1); break;
      case 7: d((double) (short) (x--)); f((float) (short) (x--)); l((long) (short) (x--));
        i((short) (x--)); if ((short) (x--) > 1) i(-1); break;
      case 8: d((double) (char) (++x)); f((float) (char) (++x)); l((long) (char) (++x));
        i((char) (++x)); if ((char) (++x) > 1) i(-1); break;
      case 9: d((double) (char) (x++)); f((float) (char) (x++)); l((long) (char) (x++));
        i((char) (x++)); if ((char) (x++) > 1) i(-1); break;
      case 10: d((double) (char) (x += k)); f((float) (char) (x += k)); l((long) (char) (x += k));
        i((char) (x += k)); if ((char) (x += k) > 1) i(-1); break;
      case 11: d((double) (char) (x--)); f((float) (char) (x--)); l((long) (char) (x--));
        i((char) (x--)); if ((char) (x--) > 1) i(-1); break;
    }
    System.out.print(" x=" + (int) x);
  }

  static void localChar(char x, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++x)); f((float) (byte) (++x)); l((long) (byte) (++x));
        i((byte) (++x)); if ((byte) (++x) > 1) i(-1); break;
      case 1: d((double) (byte) (x++)); f((float) (byte) (x++)); l((long) (byte) (x++));
        i((byte) (x++)); if ((byte) (x++) > 1) i(-1); break;
      case 2: d((double) (byte) (x += k)); f((float) (byte) (x += k)); l((long) (byte) (x += k));
        i((byte) (x += k)); if ((byte) (x += k) > 1) i(-1); break;
      case 3: d((double) (byte) (x--)); f((float) (byte) (x--)); l((long) (byte) (x--));
        i((byte) (x--)); if ((byte) (x--) > 1) i(-1); break;
      case 4: d((double) (short) (++x)); f((float) (short) (++x)); l((long) (short) (++x));
        i((short) (++x)); if ((short) (++x) > 1) i(-1); break;
      case 5: d((double) (short) (x++)); f((float) (short) (x++)); l((long) (short) (x++));
        i((short) (x++)); if ((short) (x++) > 1) i(-1); break;
      case 6: d((double) (short) (x += k)); f((float) (short) (x += k)); l((long) (short) (x += k));
        i((short) (x += k)); if ((short) (x += k) > 1) i(-1); break;
      case 7: d((double) (short) (x--)); f((float) (short) (x--)); l((long) (short) (x--));
        i((short) (x--)); if ((short) (x--) > 1) i(-1); break;
      case 8: d((double) (char) (++x)); f((float) (char) (++x)); l((long) (char) (++x));
        i((char) (++x)); if ((char) (++x) > 1) i(-1); break;
      case 9: d((double) (char) (x++)); f((float) (char) (x++)); l((long) (char) (x++));
        i((char) (x++)); if ((char) (x++) > 1) i(-1); break;
      case 10: d((double) (char) (x += k)); f((float) (char) (x += k)); l((long) (char) (x += k));
        i((char) (x += k)); if ((char) (x += k) > 1) i(-1); break;
      case 11: d((double) (char) (x--)); f((float) (char) (x--)); l((long) (char) (x--));
        i((char) (x--)); if ((char) (x--) > 1) i(-1); break;
    }
    System.out.print(" x=" + (int) x);
  }

  static void elementInt(int j, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++aI[j])); f((float) (byte) (++aI[j])); l((long) (byte) (++aI[j]));
        i((byte) (++aI[j])); if ((byte) (++aI[j]) > 1) i(-1); break;
      case 1: d((double) (byte) (aI[j]++)); f((float) (byte) (aI[j]++)); l((long) (byte) (aI[j]++));
        i((byte) (aI[j]++)); if ((byte) (aI[j]++) > 1) i(-1); break;
      case 2: d((double) (byte) (aI[j] += k)); f((float) (byte) (aI[j] += k)); l((long) (byte) (aI[j] += k));
        i((byte) (aI[j] += k)); if ((byte) (aI[j] += k) > 1) i(-1); break;
      case 3: d((double) (byte) (aI[j]--)); f((float) (byte) (aI[j]--)); l((long) (byte) (aI[j]--));
        i((byte) (aI[j]--)); if ((byte) (aI[j]--) > 1) i(-1); break;
      case 4: d((double) (short) (++aI[j])); f((float) (short) (++aI[j])); l((long) (short) (++aI[j]));
        i((short) (++aI[j])); if ((short) (++aI[j]) > 1) i(-1); break;
      case 5: d((double) (short) (aI[j]++)); f((float) (short) (aI[j]++)); l((long) (short) (aI[j]++));
        i((short) (aI[j]++)); if ((short) (aI[j]++) > 1) i(-1); break;
      case 6: d((double) (short) (aI[j] += k)); f((float) (short) (aI[j] += k)); l((long) (short) (aI[j] += k));
        i((short) (aI[j] += k)); if ((short) (aI[j] += k) > 1) i(-1); break;
      case 7: d((double) (short) (aI[j]--)); f((float) (short) (aI[j]--)); l((long) (short) (aI[j]--));
        i((short) (aI[j]--)); if ((short) (aI[j]--) > 1) i(-1); break;
      case 8: d((double) (char) (++aI[j])); f((float) (char) (++aI[j])); l((long) (char) (++aI[j]));
        i((char) (++aI[j])); if ((char) (++aI[j]) > 1) i(-1); break;
      case 9: d((double) (char) (aI[j]++)); f((float) (char) (aI[j]++)); l((long) (char) (aI[j]++));
        i((char) (aI[j]++)); if ((char) (aI[j]++) > 1) i(-1); break;
      case 10: d((double) (char) (aI[j] += k)); f((float) (char) (aI[j] += k)); l((long) (char) (aI[j] += k));
        i((char) (aI[j] += k)); if ((char) (aI[j] += k) > 1) i(-1); break;
      case 11: d((double) (char) (aI[j]--)); f((float) (char) (aI[j]--)); l((long) (char) (aI[j]--));
        i((char) (aI[j]--)); if ((char) (aI[j]--) > 1) i(-1); break;
    }
  }

  static void elementShort(int j, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++aS[j])); f((float) (byte) (++aS[j])); l((long) (byte) (++aS[j]));
        i((byte) (++aS[j])); if ((byte) (++aS[j]) > 1) i(-1); break;
      case 1: d((double) (byte) (aS[j]++)); f((float) (byte) (aS[j]++)); l((long) (byte) (aS[j]++));
        i((byte) (aS[j]++)); if ((byte) (aS[j]++) > 1) i(-1); break;
      case 2: d((double) (byte) (aS[j] += k)); f((float) (byte) (aS[j] += k)); l((long) (byte) (aS[j] += k));
        i((byte) (aS[j] += k)); if ((byte) (aS[j] += k) > 1) i(-1); break;
      case 3: d((double) (byte) (aS[j]--)); f((float) (byte) (aS[j]--)); l((long) (byte) (aS[j]--));
        i((byte) (aS[j]--)); if ((byte) (aS[j]--) > 1) i(-1); break;
      case 4: d((double) (short) (++aS[j])); f((float) (short) (++aS[j])); l((long) (short) (++aS[j]));
        i((short) (++aS[j])); if ((short) (++aS[j]) > 1) i(-1); break;
      case 5: d((double) (short) (aS[j]++)); f((float) (short) (aS[j]++)); l((long) (short) (aS[j]++));
        i((short) (aS[j]++)); if ((short) (aS[j]++) > 1) i(-1); break;
      case 6: d((double) (short) (aS[j] += k)); f((float) (short) (aS[j] += k)); l((long) (short) (aS[j] += k));
        i((short) (aS[j] += k)); if ((short) (aS[j] += k) > 1) i(-1); break;
      case 7: d((double) (short) (aS[j]--)); f((float) (short) (aS[j]--)); l((long) (short) (aS[j]--));
        i((short) (aS[j]--)); if ((short) (aS[j]--) > 1) i(-1); break;
      case 8: d((double) (char) (++aS[j])); f((float) (char) (++aS[j])); l((long) (char) (++aS[j]));
        i((char) (++aS[j])); if ((char) (++aS[j]) > 1) i(-1); break;
      case 9: d((double) (char) (aS[j]++)); f((float) (char) (aS[j]++)); l((long) (char) (aS[j]++));
        i((char) (aS[j]++)); if ((char) (aS[j]++) > 1) i(-1); break;
      case 10: d((double) (char) (aS[j] += k)); f((float) (char) (aS[j] += k)); l((long) (char) (aS[j] += k));
        i((char) (aS[j] += k)); if ((char) (aS[j] += k) > 1) i(-1); break;
      case 11: d((double) (char) (aS[j]--)); f((float) (char) (aS[j]--)); l((long) (char) (aS[j]--));
        i((char) (aS[j]--)); if ((char) (aS[j]--) > 1) i(-1); break;
    }
  }

  static void elementChar(int j, int c, int k) {
    switch (c) {
      case 0: d((double) (byte) (++aC[j])); f((float) (byte) (++aC[j])); l((long) (byte) (++aC[j]));
        i((byte) (++aC[j])); if ((byte) (++aC[j]) > 1) i(-1); break;
      case 1: d((double) (byte) (aC[j]++)); f((float) (byte) (aC[j]++)); l((long) (byte) (aC[j]++));
        i((byte) (aC[j]++)); if ((byte) (aC[j]++) > 1) i(-1); break;
      case 2: d((double) (byte) (aC[j] += k)); f((float) (byte) (aC[j] += k)); l((long) (byte) (aC[j] += k));
        i((byte) (aC[j] += k)); if ((byte) (aC[j] += k) > 1) i(-1); break;
      case 3: d((double) (byte) (aC[j]--)); f((float) (byte) (aC[j]--)); l((long) (byte) (aC[j]--));
        i((byte) (aC[j]--)); if ((byte) (aC[j]--) > 1) i(-1); break;
      case 4: d((double) (short) (++aC[j])); f((float) (short) (++aC[j])); l((long) (short) (++aC[j]));
        i((short) (++aC[j])); if ((short) (++aC[j]) > 1) i(-1); break;
      case 5: d((double) (short) (aC[j]++)); f((float) (short) (aC[j]++)); l((long) (short) (aC[j]++));
        i((short) (aC[j]++)); if ((short) (aC[j]++) > 1) i(-1); break;
      case 6: d((double) (short) (aC[j] += k)); f((float) (short) (aC[j] += k)); l((long) (short) (aC[j] += k));
        i((short) (aC[j] += k)); if ((short) (aC[j] += k) > 1) i(-1); break;
      case 7: d((double) (short) (aC[j]--)); f((float) (short) (aC[j]--)); l((long) (short) (aC[j]--));
        i((short) (aC[j]--)); if ((short) (aC[j]--) > 1) i(-1); break;
      case 8: d((double) (char) (++aC[j])); f((float) (char) (++aC[j])); l((long) (char) (++aC[j]));
        i((char) (++aC[j])); if ((char) (++aC[j]) > 1) i(-1); break;
      case 9: d((double) (char) (aC[j]++)); f((float) (char) (aC[j]++)); l((long) (char) (aC[j]++));
        i((char) (aC[j]++)); if ((char) (aC[j]++) > 1) i(-1); break;
      case 10: d((double) (char) (aC[j] += k)); f((float) (char) (aC[j] += k)); l((long) (char) (aC[j] += k));
        i((char) (aC[j] += k)); if ((char) (aC[j] += k) > 1) i(-1); break;
      case 11: d((double) (char) (aC[j]--)); f((float) (char) (aC[j]--)); l((long) (char) (aC[j]--));
        i((char) (aC[j]--)); if ((char) (aC[j]--) > 1) i(-1); break;
    }
  }

  // A narrowed kept value as the operand of a switch.
  static void switches(int c, int k) {
    int r;
    switch (c) {
      case 0: switch ((byte) ++sI) { case -1: r = 10; break; case 0: r = 11; break; case 1: r = 12; break; case 2: r = 13; break; default: r = 14; } break;
      case 1: switch ((char) sI++) { case 0: r = 20; break; case 1: r = 21; break; case 2: r = 22; break; case 3: r = 23; break; default: r = 24; } break;
      case 2: switch ((short) (sI += k)) { case -3: r = 30; break; case -2: r = 31; break; case -1: r = 32; break; case 0: r = 33; break; default: r = 34; } break;
      case 3: switch ((byte) aC[1]--) { case -2: r = 40; break; case -1: r = 41; break; case 0: r = 42; break; case 1: r = 43; break; default: r = 44; } break;
      default: r = 0;
    }
    i(r);
  }

  static void run(int m, int c, int k, int start) {
    Kept o = new Kept();
    sI = start; sS = (short) start; sC = (char) start;
    o.fI = start; o.fS = (short) start; o.fC = (char) start;
    aI[1] = start; aS[1] = (short) start; aC[1] = (char) start;
    switch (m) {
      case 0: staticInt(c, k); break;
      case 1: staticShort(c, k); break;
      case 2: staticChar(c, k); break;
      case 3: fieldInt(o, c, k); break;
      case 4: fieldShort(o, c, k); break;
      case 5: fieldChar(o, c, k); break;
      case 6: localInt(start, c, k); break;
      case 7: localShort((short) start, c, k); break;
      case 8: localChar((char) start, c, k); break;
      case 9: elementInt(1, c, k); break;
      case 10: elementShort(1, c, k); break;
      case 11: elementChar(1, c, k); break;
      default: switches(c, k);
    }
    System.out.println(" | " + sI + " " + sS + " " + (int) sC + " " + o.fI + " " + o.fS + " " + (int) o.fC + " "
        + aI[1] + " " + aS[1] + " " + (int) aC[1]);
  }

  public static void main(String[] args) {
    int[] starts = {-2, 0, 126, -129, 254, 32766, -32769, 65534, 0x1237fff};
    for (int s = 0; s < starts.length; s++)
      for (int m = 0; m <= 12; m++)
        for (int c = 0; c < 12; c++) {
          if (m == 12 && c >= 4) break;
          System.out.print(m + " " + c + " " + starts[s] + ":");
          run(m, c, s % 2 == 0 ? 3 : -5, starts[s]);
        }
  }
}
