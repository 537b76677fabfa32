// Increments, decrements and assignments inside expressions: prefix and
// postfix on locals, fields, statics and array elements of every integral
// type, several in one expression, assignments whose right side writes the
// variable again (i += i++, i = i + (i = 7)), in conditions, indexes and
// argument lists; each evaluated left to right as java does.
public class IncDec {
  int f = 10;
  static int s = 20;
  long lf = 1L << 40;
  static byte sb = 127;
  static short ss = (short) 0x8000;
  static char sc = '\uffff';

  static int twice(int a, int b) {
    return a * 100 + b;
  }

  public static void main(String[] args) {
    int i = 5;
    i = i++;
    System.out.println("i = i++: " + i);
    i = 5;
    i += i++;
    System.out.println("i += i++: " + i);
    i = 5;
    i = i + (i = 7);
    System.out.println("i = i + (i = 7): " + i);
    i = 5;
    i -= (i = 2) - i++;
    System.out.println("i -= (i = 2) - i++: " + i);
    i = 3;
    int j = i++ + i++ * i--;
    System.out.println("j " + j + " i " + i);
    int x = 7;
    x += x++ * 2;
    int y = 7;
    y = y-- - y--;
    int z = 3;
    z = z++ + z++;
    System.out.println("order " + x + " " + y + " " + z);
    long l = Long.MAX_VALUE;
    long m = l++ + l--;
    System.out.println("long " + l + " " + m + " " + (++l) + " " + (l--) + " " + l);

    IncDec o = new IncDec();
    int a = o.f++ + ++o.f + o.f-- + --o.f;
    System.out.println("field " + a + " " + o.f);
    o.f += o.f++ + (o.f = 3);
    System.out.println("field compound " + o.f);
    a = s++ + ++s + s--;
    System.out.println("static " + a + " " + s);
    o.lf += o.lf++ - ++o.lf;
    System.out.println("long field " + o.lf);
    sb++;
    ss--;
    sc++;
    System.out.println("narrow statics " + sb + " " + ss + " " + (int) sc + " " + (sb++ + ss-- + sc++) + " " + sb + " "
                       + ss + " " + (int) sc);

    int[] arr = {1, 2, 3, 4, 5};
    int k = 0;
    arr[k++] = arr[k] + 10;
    arr[++k] += arr[k--];
    arr[k] = k++ + arr[k++];
    System.out.println("array " + arr[0] + " " + arr[1] + " " + arr[2] + " " + arr[3] + " " + arr[4] + " k " + k);
    k = 0;
    arr[k] = k = 4;
    System.out.println("array assign " + arr[0] + " " + k);
    byte[] bytes = {127, -128, 0};
    bytes[0]++;
    bytes[1]--;
    bytes[2] -= 1;
    char[] chars = {'a', '\uffff'};
    chars[0] += 2;
    chars[1]++;
    short[] shorts = {32767};
    shorts[0] += shorts[0];
    long[] longs = {Long.MIN_VALUE};
    longs[0]--;
    System.out.println("narrow arrays " + bytes[0] + " " + bytes[1] + " " + bytes[2] + " " + chars[0] + " "
                       + (int) chars[1] + " " + shorts[0] + " " + longs[0]);

    int n = 0;
    int count = 0;
    while (n++ < 5 && ++count < 10) {
    }
    System.out.println("loop " + n + " " + count);
    n = 10;
    count = 0;
    do {
      count += n--;
    } while (--n > 0);
    System.out.println("do " + n + " " + count);
    n = 1;
    System.out.println("args " + twice(n++, n++) + " " + twice(++n, n) + " " + twice(n = 9, n--) + " " + n);
    n = 0;
    boolean t = n++ == 0 || n++ == 1;
    boolean u = n++ == 0 && n++ == 1;
    System.out.println("conditions " + t + " " + u + " " + n + " " + (n++ > 1 ? n++ : n--) + " " + n);
    int p = 1, q = 2;
    p = q = p + q;
    p += q -= p *= 2;
    System.out.println("chains " + p + " " + q);
    double d = 1.5;
    d++;
    float fl = 2.5f;
    fl--;
    System.out.println("floats " + d + " " + fl + " " + (d++ + ++d) + " " + (fl-- - --fl) + " " + d + " " + fl);
  }
}
