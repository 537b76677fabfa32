// Compares, branches, run-time checks, selects and case jumps generated and
// executed over the value table.
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"

namespace x86_test {
namespace {

class GenControl : public GenTest {
public:
  // 1 when the relation holds, else 0: o_ifle is a <= b, o_ifeq a == b.
  static bool Holds(std::uint8_t op, std::uint32_t a, std::uint32_t b, std::uint8_t cls, std::int32_t size) {
    std::uint32_t x = Widen(a, size, Signed(cls)), y = Widen(b, size, Signed(cls));
    if (op == ir::o_ifeq) return x == y;
    return Signed(cls) ? static_cast<std::int32_t>(x) <= static_cast<std::int32_t>(y) : x <= y;
  }

  // Node 0 branches on a rel b (the operands given by the shape) to a node
  // returning 1 or a node returning 0.
  Compiled BranchProc(std::uint8_t op, std::uint8_t cls, std::uint8_t s, int shape, std::int32_t& g) {
    std::int32_t yes = Node(), no = Node();
    std::int32_t pa = Param(0, cls, s), pb = Param(1, cls, s);
    g = shape == 2 ? Global(4, cls) : -1;
    std::int32_t a = Load(0, pa);
    std::int32_t b = shape == 2 ? Load(0, g) : Load(0, pb);
    Opnd l = V(a), r = V(b);
    if (shape == 1) std::swap(l, r);
    ir::Triade* br = Branch(0, op, l, r, yes, no, cls, s);
    (void)br;
    Return(yes, Op(yes, ir::o_assign, {K(1)}));
    Return(no, Op(no, ir::o_assign, {K(0)}));
    return Compile();
  }
};

TEST_F(GenControl, BranchesForEveryConditionTakenAndNot) {
  for (std::uint8_t op : {ir::o_ifle, ir::o_ifeq})
    for (std::uint8_t cls : {ir::tc_int, ir::tc_unsigned})
      for (std::int32_t size : {1, 2, 4})
        for (int shape : {0, 1, 2}) {
          if (shape == 2 && size != 4) continue;
          Restart();
          SCOPED_TRACE(std::string(ir::opNames[op]) + " " + ir::typeClassNames[cls] + std::to_string(size) + " shape " +
                       std::to_string(shape));
          std::int32_t g = -1;
          Compiled c = BranchProc(op, cls, static_cast<std::uint8_t>(size), shape, g);
          SCOPED_TRACE(Listing(c));
          int taken = 0, notTaken = 0;
          for (std::uint32_t x : ValueTable())
            for (std::uint32_t y : ValueTable()) {
              if (g >= 0) SetGlobalWord(g, y);
              Outcome o = c.Call({x, y});
              ASSERT_TRUE(Clean(o));
              bool want = shape == 1 ? Holds(op, y, x, cls, size) : Holds(op, x, y, cls, size);
              ASSERT_EQ(o.eax, want ? 1u : 0u) << std::hex << x << " " << y;
              (want ? taken : notTaken)++;
            }
          EXPECT_GT(taken, 0);
          EXPECT_GT(notTaken, 0);
        }
}

// A compare with zero is a test, left out before je/jne where the
// subtraction that computed the value set ZF already; jle reads SF and OF
// too, which the subtraction sets from its overflow: the test stays.
TEST_F(GenControl, ComparesWithZeroUseTest) {
  struct Case {
    std::uint8_t op;
    bool test;
  } cases[] = {{ir::o_ifeq, false}, {ir::o_ifle, true}};
  for (const Case& k : cases) {
    Restart();
    SCOPED_TRACE(ir::opNames[k.op]);
    std::int32_t yes = Node(), no = Node();
    std::int32_t a = Op(0, ir::o_sub, {V(Load(0, Param(0))), K(3)});
    Branch(0, k.op, V(a), K(0), yes, no);
    Return(yes, Op(yes, ir::o_assign, {K(1)}));
    Return(no, Op(no, ir::o_assign, {K(0)}));
    Compiled c = Compile();
    EXPECT_EQ(Listing(c).find("test eax, eax") != std::string::npos, k.test) << Listing(c);
    EXPECT_EQ(Listing(c).find("cmp"), std::string::npos) << Listing(c);
    for (std::uint32_t x : {3u, 5u, 2u, 0x80000002u, 0x80000003u, 0x7FFFFFFFu}) {
      std::int32_t v = static_cast<std::int32_t>(x - 3u);
      bool want = k.op == ir::o_ifeq ? v == 0 : v <= 0;
      EXPECT_EQ(c.Call({x}).eax, want ? 1u : 0u) << std::hex << x;
    }
  }
}

// A check of a against b, then a return of 7: which runs trap.
struct CheckCase {
  std::uint8_t op;
  std::uint8_t cls;
  bool swapped;  // the check's first operand a constant (the swapped rules)
  std::uint64_t flags;
};

bool Traps(const CheckCase& k, std::uint32_t a, std::uint32_t b) {
  std::int64_t x = k.cls == ir::tc_int ? static_cast<std::int32_t>(a) : static_cast<std::int64_t>(a);
  std::int64_t y = k.cls == ir::tc_int ? static_cast<std::int32_t>(b) : static_cast<std::int64_t>(b);
  switch (k.op) {
    case ir::o_chklt: return x < y;
    case ir::o_chkge: return x >= y;
    case ir::o_chkgeu: return a >= b;
    case ir::o_chkeq: return a == b;
    default: return false;
  }
}

TEST_F(GenControl, ChecksTrapExactlyWhenTheirRelationHolds) {
  const CheckCase cases[] = {
      {ir::o_chklt, ir::tc_int, false, 0},        {ir::o_chklt, ir::tc_int, true, 0},
      {ir::o_chklt, ir::tc_unsigned, false, 0},   {ir::o_chklt, ir::tc_unsigned, true, 0},
      {ir::o_chkge, ir::tc_int, false, 0},        {ir::o_chkge, ir::tc_int, true, 0},
      {ir::o_chkge, ir::tc_unsigned, false, 0},   {ir::o_chkge, ir::tc_unsigned, true, 0},
      {ir::o_chkgeu, ir::tc_int, false, 0},       {ir::o_chkgeu, ir::tc_int, true, 0},
      {ir::o_chkeq, ir::tc_int, false, 1ull << 7}, {ir::o_chkeq, ir::tc_int, true, 1ull << 7},
  };
  const std::uint32_t constant = 5;
  for (bool stubs : {true, false})
    for (const CheckCase& k : cases)
      for (bool memory : {false, true}) {
        Restart();
        opAttrs::target.option_word = stubs ? static_cast<std::uint32_t>(Options::kTrapStubs) : 0u;
        SCOPED_TRACE(std::string(ir::opNames[k.op]) + " " + ir::typeClassNames[k.cls] + (k.swapped ? " swapped" : "") +
                     (stubs ? " stubs" : " inline") + (memory ? " memory" : ""));
        std::int32_t pa = Param(0, k.cls, 4), pb = Param(1, k.cls, 4);
        std::int32_t g = memory ? Global(4, k.cls) : -1;
        std::int32_t a = Load(0, pa);
        std::int32_t b = memory ? Load(0, g) : Load(0, pb);
        ir::Triade* t = k.swapped ? Stmt(0, k.op, {K(constant, k.cls, 4), V(b)}, k.cls, 4)
                                  : Stmt(0, k.op, {V(a), V(b)}, k.cls, 4);
        t->flags |= k.flags | ir::tf_mayTrap;
        Return(0, Op(0, ir::o_add, {V(a), K(7, k.cls, 4)}, k.cls, 4), k.cls, 4);
        Compiled c = Compile();
        SCOPED_TRACE(Listing(c));
        const char* routine = k.op == ir::o_chkeq ? "TRAP_DIV" : "TRAP_INDEX";
        for (std::uint32_t x : ValueTable())
          for (std::uint32_t y : ValueTable()) {
            if (memory) SetGlobalWord(g, y);
            Outcome o = c.Call({x, y});
            bool want = Traps(k, k.swapped ? constant : x, y);
            if (want) {
              ASSERT_NE(o.routine.find(routine), std::string::npos) << std::hex << x << " " << y << " " << o.routine;
            } else {
              ASSERT_TRUE(Clean(o)) << std::hex << x << " " << y;
              ASSERT_EQ(o.eax, x + 7);
            }
          }
      }
}

TEST_F(GenControl, IndexCheckBoundaries) {
  // index < length (unsigned): 0 and length - 1 pass; -1, length and
  // 0x80000000 land in the index trap.
  for (bool stubs : {true, false}) {
    Restart();
    opAttrs::target.option_word = stubs ? static_cast<std::uint32_t>(Options::kTrapStubs) : 0u;
    std::int32_t i = Load(0, Param(0)), n = Load(0, Param(1));
    Stmt(0, ir::o_chkgeu, {V(i), V(n)})->flags |= ir::tf_mayTrap;
    Return(0, i);
    Compiled c = Compile();
    const std::uint32_t length = 10;
    for (std::uint32_t x : {0u, length - 1}) EXPECT_TRUE(Clean(c.Call({x, length}))) << x;
    for (std::uint32_t x : {0xFFFFFFFFu, length, 0x80000000u})
      EXPECT_NE(c.Call({x, length}).routine.find("R2A_TRAP_INDEX"), std::string::npos) << x;
  }
}

// o_ifbit(n, v) goes to its first successor when bit n of v is set (the
// bit number is operand 0), through the run-time table of one-bit masks.
TEST_F(GenControl, BitBranchTestsBitNOfTheValue) {
  std::int32_t yes = Node(), no = Node();
  std::int32_t n = Load(0, Param(0)), v = Load(0, Param(1));
  Branch(0, ir::o_ifbit, V(n), V(v), yes, no);
  Return(yes, Op(yes, ir::o_assign, {K(1)}));
  Return(no, Op(no, ir::o_assign, {K(0)}));
  Compiled c = Compile();
  SCOPED_TRACE(Listing(c));
  for (std::uint32_t bit = 0; bit < 32; ++bit)
    for (std::uint32_t value : {0u, 1u, 0x80000000u, 0x12345678u, 0xFFFFFFFEu, 1u << bit}) {
      Outcome o = c.Call({bit, value});
      ASSERT_TRUE(Clean(o));
      ASSERT_EQ(o.eax, (value >> bit) & 1u) << "bit " << bit << " of " << std::hex << value;
    }
}

TEST_F(GenControl, NullCheckReadsThroughThePointer) {
  std::int32_t ptr = Load(0, Param(0, ir::tc_ref, 4));
  Stmt(0, ir::o_chknil, {V(ptr)}, ir::tc_ref, 4)->flags |= ir::tf_mayTrap;
  Return(0, Op(0, ir::o_assign, {K(1)}));
  Compiled c = Compile();
  EXPECT_NE(Listing(c).find("cmp dword ptr ["), std::string::npos) << Listing(c);
  Outcome null = c.Call({0});
  EXPECT_EQ(null.reads, std::vector<std::uint32_t>({0u}));
  Outcome valid = c.Call({kData});
  EXPECT_TRUE(valid.reads.empty());
  EXPECT_TRUE(Clean(valid));
}

TEST_F(GenControl, SelectsIntoByteAndNonByteRegisters) {
  // With more values live than the byte registers, the select lands in a
  // register without a byte form: mov r, 1; jcc; sub r, r.
  for (std::uint8_t op : {ir::o_seleq, ir::o_selle})
    for (int live : {0, 2, 3})
      for (bool whenTrue : {true, false}) {
        Restart();
        frameWanted = true;
        std::vector<std::int32_t> keep;
        std::int32_t pa = Param(0), pb = Param(1);
        for (int i = 0; i < live; ++i) keep.push_back(Load(0, Param(2 + i)));
        std::int32_t a = Load(0, pa), b = Load(0, pb);
        std::int32_t sel = Op(0, op, {V(a), V(b), K(whenTrue ? 1 : 0), K(whenTrue ? 0 : 1)});
        std::int32_t sum = sel;
        for (std::int32_t k : keep) sum = Op(0, ir::o_add, {V(sum), V(k)});
        Return(0, sum);
        Compiled c = Compile();
        SCOPED_TRACE(Listing(c));
        if (live == 3) EXPECT_NE(Listing(c).find("mov esi, 1; j"), std::string::npos);
        else if (live == 2) EXPECT_NE(Listing(c).find(" bl; and ebx, 1"), std::string::npos);
        else EXPECT_NE(Listing(c).find("set"), std::string::npos);
        for (std::uint32_t x : ValueTable())
          for (std::uint32_t y : ValueTable()) {
            bool rel = op == ir::o_seleq ? x == y : static_cast<std::int32_t>(x) <= static_cast<std::int32_t>(y);
            std::uint32_t want = (rel == whenTrue ? 1u : 0u) + (live >= 2 ? 100u + 200u : 0u) + (live == 3 ? 300u : 0u);
            Outcome o = c.Call({x, y, 100, 200, 300, 400});
            ASSERT_TRUE(Clean(o));
            ASSERT_EQ(o.eax, want) << std::hex << x << " " << y;
          }
        frameWanted = false;
      }
}

TEST_F(GenControl, CaseDispatch) {
  struct Sel {
    std::uint8_t cls;
    std::uint8_t size;
    std::int64_t low;
  };
  for (Sel s : {Sel{ir::tc_int, 4, 0}, Sel{ir::tc_int, 4, -3}, Sel{ir::tc_unsigned, 4, 0x80000000LL},
                Sel{ir::tc_int, 1, -3}, Sel{ir::tc_int, 1, 0}, Sel{ir::tc_int, 2, 0}, Sel{ir::tc_int, 2, -3}}) {
    Restart();
    SCOPED_TRACE(std::string(ir::typeClassNames[s.cls]) + std::to_string(s.size) + " from " + std::to_string(s.low));
    std::int32_t x = Load(0, Param(0, s.cls, s.size));
    std::vector<std::int32_t> targets;
    for (int i = 0; i < 4; ++i) targets.push_back(Node());
    // Ranges: low .. low+1 -> 0, low+3 -> 1, low+4 .. low+5 -> 2, the gap (low+2) -> default 3.
    Opnd sel{Opnd::var, x, s.cls, s.size};
    Case(0, sel, {{s.low, s.low + 1}, {s.low + 3, s.low + 3}, {s.low + 4, s.low + 5}}, targets);
    for (int i = 0; i < 4; ++i) Return(targets[static_cast<std::size_t>(i)], Op(targets[static_cast<std::size_t>(i)], ir::o_assign, {K(10 + i)}));
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    const int want[] = {10, 10, 13, 11, 12, 12};
    for (int k = 0; k < 6; ++k) {
      std::uint32_t v = static_cast<std::uint32_t>(s.low + k);
      // The upper bytes of a narrow selector's stack word are noise.
      if (s.size < 4) v = (v & Mask(s.size)) | 0xA5A50000u;
      Outcome o = c.Call({v});
      ASSERT_TRUE(Clean(o)) << k;
      EXPECT_EQ(o.eax, static_cast<std::uint32_t>(want[k])) << k;
    }
  }
}

}  // namespace
}  // namespace x86_test
