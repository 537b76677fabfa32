// Joins of many predecessors: a switch of forty cases that fall through
// into one another, each adding to one sum, and switches of forty arms
// that meet before a sum, a product and a field read of the value each
// arm chose, for every selector from below the first case to past the last.
public class FallThroughSums {
  int v;
  FallThroughSums(int v) { this.v = v; }

  static int fall(int a) {
    int s = a;
    switch (a) {
      case 0: s += 1;
      case 1: s += 8;
      case 2: s += 15;
      case 3: s += 22;
      case 4: s += 29;
      case 5: s += 36;
      case 6: s += 43;
      case 7: s += 50;
      case 8: s += 57;
      case 9: s += 64;
      case 10: s += 71;
      case 11: s += 78;
      case 12: s += 85;
      case 13: s += 92;
      case 14: s += 99;
      case 15: s += 106;
      case 16: s += 113;
      case 17: s += 120;
      case 18: s += 127;
      case 19: s += 134;
      case 20: s += 141;
      case 21: s += 148;
      case 22: s += 155;
      case 23: s += 162;
      case 24: s += 169;
      case 25: s += 176;
      case 26: s += 183;
      case 27: s += 190;
      case 28: s += 197;
      case 29: s += 204;
      case 30: s += 211;
      case 31: s += 218;
      case 32: s += 225;
      case 33: s += 232;
      case 34: s += 239;
      case 35: s += 246;
      case 36: s += 253;
      case 37: s += 260;
      case 38: s += 267;
      case 39: s += 274;
      default: s += 3;
    }
    return s;
  }

  static int join(int a, int b) {
    int y;
    switch (a) {
      case 0: y = -50; break;
      case 1: y = -49; break;
      case 2: y = -46; break;
      case 3: y = -41; break;
      case 4: y = -34; break;
      case 5: y = -25; break;
      case 6: y = -14; break;
      case 7: y = -1; break;
      case 8: y = 14; break;
      case 9: y = 31; break;
      case 10: y = 50; break;
      case 11: y = 71; break;
      case 12: y = 94; break;
      case 13: y = 119; break;
      case 14: y = 146; break;
      case 15: y = 175; break;
      case 16: y = 206; break;
      case 17: y = 239; break;
      case 18: y = 274; break;
      case 19: y = 311; break;
      case 20: y = 350; break;
      case 21: y = 391; break;
      case 22: y = 434; break;
      case 23: y = 479; break;
      case 24: y = 526; break;
      case 25: y = 575; break;
      case 26: y = 626; break;
      case 27: y = 679; break;
      case 28: y = 734; break;
      case 29: y = 791; break;
      case 30: y = 850; break;
      case 31: y = 911; break;
      case 32: y = 974; break;
      case 33: y = 1039; break;
      case 34: y = 1106; break;
      case 35: y = 1175; break;
      case 36: y = 1246; break;
      case 37: y = 1319; break;
      case 38: y = 1394; break;
      case 39: y = 1471; break;
      default: y = b;
    }
    return (y + 5) * 3 - b;
  }

  static int field(int a, FallThroughSums[] objs) {
    FallThroughSums o;
    switch (a) {
      case 0: o = objs[0]; break;
      case 1: o = objs[1]; break;
      case 2: o = objs[2]; break;
      case 3: o = objs[3]; break;
      case 4: o = objs[4]; break;
      case 5: o = objs[0]; break;
      case 6: o = objs[1]; break;
      case 7: o = objs[2]; break;
      case 8: o = objs[3]; break;
      case 9: o = objs[4]; break;
      case 10: o = objs[0]; break;
      case 11: o = objs[1]; break;
      case 12: o = objs[2]; break;
      case 13: o = objs[3]; break;
      case 14: o = objs[4]; break;
      case 15: o = objs[0]; break;
      case 16: o = objs[1]; break;
      case 17: o = objs[2]; break;
      case 18: o = objs[3]; break;
      case 19: o = objs[4]; break;
      case 20: o = objs[0]; break;
      case 21: o = objs[1]; break;
      case 22: o = objs[2]; break;
      case 23: o = objs[3]; break;
      case 24: o = objs[4]; break;
      case 25: o = objs[0]; break;
      case 26: o = objs[1]; break;
      case 27: o = objs[2]; break;
      case 28: o = objs[3]; break;
      case 29: o = objs[4]; break;
      case 30: o = objs[0]; break;
      case 31: o = objs[1]; break;
      case 32: o = objs[2]; break;
      case 33: o = objs[3]; break;
      case 34: o = objs[4]; break;
      case 35: o = objs[0]; break;
      case 36: o = objs[1]; break;
      case 37: o = objs[2]; break;
      case 38: o = objs[3]; break;
      case 39: o = objs[4]; break;
      default: o = null;
    }
    try {
      return o.v + 1;
    } catch (NullPointerException e) {
      return -1;
    }
  }

  public static void main(String[] args) {
    FallThroughSums[] objs = new FallThroughSums[5];
    for (int i = 0; i < 5; i++) objs[i] = new FallThroughSums(i * 11);
    long total = 0;
    for (int a = -2; a <= 42; a++) {
      int f = fall(a), j = join(a, a * 7), g = field(a, objs);
      System.out.println(a + ": " + f + " " + j + " " + g);
      total = total * 31 + f + j + g;
    }
    System.out.println("total " + total);
  }
}
