// Found by tools/randjava (seeds 25, 112): after a try statement whose
// protected code always throws (the code after it is reached only
// through its catches and finally), a switch case holds a try/catch.  The
// catches' jumps to the end of their statement go to labels outside the
// statement list, which the search for code reached from elsewhere did
// not follow: the last catch of the later try took in the switch's
// default case.
// natcomp: internal failure, ASSERT(FALSE,3) at line 181 of
// ControlGraph_verify.cpp.
public class SwitchAfterTryThatThrows {
  short f0;
  static int n;

  static void mix(long v) {
    n += 100 + (int) v;
  }

  Object vm3() {
    try {
      if (((0 & 3) == 0)) throw new RuntimeException();
    } catch (NullPointerException x3) {
    } catch (RuntimeException x4) {
      n += 1000;
    } catch (Throwable x5) {
    } finally {
      for (int i0 = 0, i1 = 13; i0 < i1; i0++, i1--) {
        n++;
      }
    }
    switch (0) {
      case 2147483647:
        try {
          if ((0L < f0)) break;
        } catch (ClassCastException x6) {
        } catch (ArithmeticException x7) {
        }
        break;
      default:
        mix(f0);
    }
    return "n " + n;
  }

  public static void main(String[] args) {
    SwitchAfterTryThatThrows o = new SwitchAfterTryThatThrows();
    System.out.println(o.vm3());
    o.f0 = 5;
    System.out.println(o.vm3());
  }
}
