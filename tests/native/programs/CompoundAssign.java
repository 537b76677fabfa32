// Assignments whose right side writes the variable it assigns: i += i++,
// i = i + (i = 7), and the like for every compound operator, for locals,
// static and instance fields and array elements.  Java reads the left
// operand before it evaluates the right one.
public class CompoundAssign {
  static int si;
  static long sl;
  int fi;
  static int[] arr = new int[4];
  static int calls;

  static int bump() {
    si += 100;
    calls++;
    return 3;
  }

  static int setArr(int v) {
    arr[1] = v;
    return 2;
  }

  static void locals(int start) {
    int i = start;
    i += i++;
    int a = i;
    i = start;
    i = i + (i = 7);
    int b = i;
    i = start;
    i -= i--;
    int c = i;
    i = start;
    i = i - (i = 7);
    int d = i;
    i = start;
    i *= ++i;
    int e = i;
    i = start;
    i = i * (i = 3);
    int f = i;
    i = start;
    i &= (i = 6);
    int g = i;
    i = start;
    i |= (i = 0x30);
    int h = i;
    i = start;
    i ^= (i = 5) + i;
    int k = i;
    i = start;
    i <<= (i = 2);
    int l = i;
    i = start;
    i >>= (i = 1);
    int m = i;
    i = start;
    i = i >>> (i = 3);
    int n = i;
    i = start;
    i = (i = 9) - i;
    int o = i;
    i = start;
    i = i + i++ + ++i;
    int p = i;
    System.out.println("locals " + start + ": " + a + " " + b + " " + c + " " + d + " " + e + " " + f + " " + g + " "
        + h + " " + k + " " + l + " " + m + " " + n + " " + o + " " + p);
  }

  static void longs(long start) {
    long x = start;
    x += x++;
    long a = x;
    x = start;
    x = x - (x = 5L);
    long b = x;
    x = start;
    x *= (x = 3L) + x;
    long c = x;
    x = start;
    x ^= (x = -1L);
    long d = x;
    x = start;
    x <<= (x = 4L);
    long e = x;
    System.out.println("longs " + start + ": " + a + " " + b + " " + c + " " + d + " " + e);
  }

  static void statics(int start) {
    si = start;
    si += si++;
    int a = si;
    si = start;
    si = si + (si = 7);
    int b = si;
    si = start;
    si += bump();
    int c = si;
    si = start;
    si = si * bump();
    int d = si;
    si = start;
    si -= (si = 1) + si;
    int e = si;
    sl = start;
    sl = sl + (sl = 1000000000000L);
    long f = sl;
    sl = start;
    sl |= (sl = 0x100L) + sl++;
    long g = sl;
    System.out.println("statics " + start + ": " + a + " " + b + " " + c + " " + d + " " + e + " " + f + " " + g);
  }

  void fields(int start) {
    fi = start;
    fi += fi++;
    int a = fi;
    fi = start;
    fi = fi + (fi = 7);
    int b = fi;
    fi = start;
    fi <<= ++fi;
    int c = fi;
    fi = start;
    fi = fi & (fi = 12);
    int d = fi;
    System.out.println("fields " + start + ": " + a + " " + b + " " + c + " " + d);
  }

  static void arrays(int start) {
    int[] v = arr;
    v[1] = start;
    v[1] += v[1]++;
    int a = v[1];
    v[1] = start;
    v[1] = v[1] + (v[1] = 7);
    int b = v[1];
    v[1] = start;
    v[1] += setArr(50);
    int c = v[1];
    v[1] = start;
    v[1] = v[1] - setArr(50);
    int d = v[1];
    v[1] = start;
    v[1] |= (v[1] = 0x40) | 1;
    int e = v[1];
    v[1] = start;
    v[1] >>>= (v[1] = 1);
    int f = v[1];
    int j = 1;
    v[j] = start;
    v[j] += v[j = 2] = 5;
    int g = v[1] * 100 + v[2];
    System.out.println("arrays " + start + ": " + a + " " + b + " " + c + " " + d + " " + e + " " + f + " " + g);
  }

  public static void main(String[] args) {
    int[] starts = {0, 1, 5, -3, 100, 0x7fffffff, -0x80000000};
    CompoundAssign o = new CompoundAssign();
    for (int k = 0; k < starts.length; k++) {
      locals(starts[k]);
      longs(starts[k]);
      longs(starts[k] * 3000000000L);
      statics(starts[k]);
      o.fields(starts[k]);
      arrays(starts[k]);
    }
    System.out.println("calls " + calls + " si " + si);
  }
}
