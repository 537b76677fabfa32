// Compound assignments to byte, short and char elements and fields with
// long, float and double right operands, and boolean |=, &= and ^= on
// fields whose operand is a conditional with an assignment inside, in
// catch blocks and loops, in methods with long values (which keep EAX and
// EDX for themselves): addresses of fields read through static references
// stay in registers across the statements that use them, beside the byte
// values the stores need.
public class NarrowCompoundPressure {
  static long sum;

  static void mix(long v) {
    sum = sum * 31 + v;
  }

  static void mixs(String s) {
    mix(s.hashCode());
  }

  static Node s2;
  static byte s3 = 5;
  static short s4 = -300;
  static char s5 = 'q';

  public static void main(String[] args) {
    Node a = new Node();
    Node b = new Node();
    Holder.t2 = b;
    s2 = a;
    for (int i = 0; i < 6; i++) {
      a.f1 = (i & 1) != 0;
      b.f1 = (i & 2) != 0;
      a.f0 = i * 37 - 50;
      b.f0 = i * 91 + 3;
      a.f4 = (long) i * 0x1234567890L - 77;
      b.f4 = -i * 1000000007L;
      Node.t3 = new byte[] {(byte) (i * 45), 7};
      Node.u3 = new short[] {(short) (i * 3001), 9};
      Node.c3 = new char[] {(char) (i * 7001), 'z'};
      for (int k = 0; k < 4; k++) {
        Node o = (k & 1) == 0 ? a : b;
        double d = o.run(k);
        System.out.println(i + " " + k + " " + d + " " + Node.t3[0] + " " + Node.u3[0] + " " + (int) Node.c3[0]
            + " " + a.f1 + b.f1 + " " + s3 + " " + s4 + " " + (int) s5 + " " + a.bf + " " + a.sf + " "
            + (int) a.cf + " " + b.bf + " " + b.sf + " " + (int) b.cf + " " + sum);
      }
    }
    Node.t3 = null;
    try {
      a.run(0);
    } catch (NullPointerException e) {
      System.out.println("null array " + a.f1 + b.f1);
    }
    s2 = null;
    Node.t3 = new byte[] {1};
    try {
      a.run(0);
    } catch (NullPointerException e) {
      System.out.println("null reference " + Node.t3[0] + " " + a.f1 + b.f1);
    }
    System.out.println(sum);
  }
}

class Base {
  int f0;

  boolean f1;
}

class Holder {
  static short t1 = 3;

  static Node t2;
}

class Mid extends Base {
  long f4;
}

class Odd extends RuntimeException {
  int code;

  Odd(int code) {
    this.code = code;
  }
}

class Node extends Mid {
  static byte[] t3;
  static short[] u3;
  static char[] c3;

  byte bf = 11;
  short sf = -7;
  char cf = 'c';

  // The shape the random programs found: a byte element minus a long, a
  // boolean |= of a conditional that assigns another object's field, and
  // a catch that multiplies the element by a byte |= of an int field.
  double im0(int k) {
    t3[0] -= NarrowCompoundPressure.s2.f4;
    if ((Holder.t2.f1 |= (f1 ? (NarrowCompoundPressure.s2.f1 = this.f1) : false))) {
      NarrowCompoundPressure.mix(1);
    }
    try {
      for (int i7 = 0; i7 != 5; i7++) {
        if (i7 == k) {
          if (k == 1) throw new Odd(i7);
          if (k == 2) throw new ClassCastException();
          if (k == 3) throw new IndexOutOfBoundsException();
        }
      }
    } catch (IndexOutOfBoundsException x16) {
      NarrowCompoundPressure.mix(16);
    } catch (Odd x17) {
      NarrowCompoundPressure.mix(x17.code);
    } catch (ClassCastException x18) {
      t3[0] *= (NarrowCompoundPressure.s3 |= Holder.t2.f0);
      NarrowCompoundPressure.mixs(Integer.toHexString(((f1 ? ((byte) 0) : NarrowCompoundPressure.s3) * 3)));
    } finally {
      int v17 = Holder.t1;
      NarrowCompoundPressure.mix(v17);
    }
    return (f1 ? 0.0d : 0.5d);
  }

  // Elements of every narrow type with long, float and double operands.
  void elements(int k) {
    long l = f4 + k;
    float f = k * 1.75f - 3;
    double d = k * -2.5e3 + 0.25;
    t3[0] += l;
    u3[0] -= l;
    c3[0] *= l;
    t3[1] *= f;
    u3[1] /= f;
    c3[1] += f;
    t3[0] -= d;
    u3[0] += d;
    c3[0] -= d;
    if ((Holder.t2.f1 ^= (f1 ? (NarrowCompoundPressure.s2.f1 = !Holder.t2.f1) : true))) {
      t3[1] ^= l;
    }
    NarrowCompoundPressure.mix(t3[0] + u3[0] + c3[0] + t3[1] + u3[1] + c3[1]);
  }

  // Fields of every narrow type, the object reached through a static.
  void fields(int k) {
    long l = Holder.t2.f4 ^ k;
    Holder.t2.bf -= l;
    Holder.t2.sf *= l;
    Holder.t2.cf += l;
    Holder.t2.bf += k * 0.7f;
    Holder.t2.sf -= k * 1e5;
    Holder.t2.cf *= (float) (k + 2);
    NarrowCompoundPressure.s3 -= l;
    NarrowCompoundPressure.s4 += l * 3;
    NarrowCompoundPressure.s5 ^= l;
    if ((Holder.t2.f1 &= (f1 ? (NarrowCompoundPressure.s2.f1 = Holder.t2.f0 > 100) : Holder.t2.f1))) {
      NarrowCompoundPressure.s3 *= 3;
    }
    NarrowCompoundPressure.mix(Holder.t2.bf + Holder.t2.sf + Holder.t2.cf + l);
  }

  // The same in a loop and in a catch block.
  void loops(int k) {
    long acc = f4;
    for (int i = 0; i < 3 + k; i++) {
      t3[i & 1] -= acc;
      u3[i & 1] += acc * i;
      c3[i & 1] -= acc >>> i;
      if ((Holder.t2.f1 |= (f1 ? (NarrowCompoundPressure.s2.f1 = (i & 1) == 0) : false))) {
        acc += i;
      }
      NarrowCompoundPressure.s2.f1 ^= (Holder.t2.f1 ? (this.f1 = !f1) : f1);
      acc = acc * 3 + t3[0];
    }
    try {
      if (k > 1) t3[k] = 1;
      Holder.t2.bf |= (byte) acc;
    } catch (ArrayIndexOutOfBoundsException e) {
      t3[0] *= (NarrowCompoundPressure.s3 |= Holder.t2.f0);
      u3[0] *= (NarrowCompoundPressure.s4 &= Holder.t2.f0);
      c3[0] *= (NarrowCompoundPressure.s5 ^= Holder.t2.f0);
      Holder.t2.bf -= acc;
      Holder.t2.sf += (float) acc;
      Holder.t2.cf -= (double) acc;
      if ((Holder.t2.f1 ^= (f1 ? (NarrowCompoundPressure.s2.f1 = this.f1) : Holder.t2.f1))) {
        NarrowCompoundPressure.mix(5);
      }
    }
    NarrowCompoundPressure.mix(acc + t3[0] + u3[0] + c3[0]);
  }

  double run(int k) {
    double r = im0(k);
    elements(k);
    fields(k);
    loops(k);
    return r;
  }
}
