// Found by tools/randjava (seed 135, --small, every option set): a finally
// that may return a long, after two catches, in a method returning long.
// natcomp: internal failure, ASSERT(FALSE,100) at line 40 of DataFlow_handlers.cpp
// (a handler inside its own range whose rest holds an lreturn).
public class FinallyReturnAfterCatches {
  public static void main(String[] args) {
    C1 c = new C1();
    c.f3 = new int[] {5};
    System.out.println(c.vm1() + " " + c.calls);
  }
}

class C1 {
  int[] f3;
  int calls;

  public void im0() {
    calls++;
  }

  long vm1() {
    try {
      new C1().im0();
      im0();
    } catch (ClassCastException x4) {
    } catch (NegativeArraySizeException x5) {
    } finally {
      if (((this.f3[0] & 7) == 5)) return 7;
    }
    return 0L;
  }
}
