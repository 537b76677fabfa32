// The register state through whole procedures: more values live than
// registers (variables sent to memory, trial rounds repeated, the final
// round repeating the last), and the faults that end the compilation.
#include <cstdio>

#include "natcomp/x86/p386.h"
#include "natcomp/x86/tests/GenFixture.h"
#include "natcomp/x86/tests/GenValues.h"

namespace x86_test {
namespace {

class GenRegs : public GenTest {};

// A fresh register state and fresh tables of the procedure's variables:
// every location in no register, no variable beside another.
RDefs::TreeState& FreshTables(ir::Proc& p) {
  reg386::ClearNodeState(p);
  reg386::Regs(p).defaultRegs = reg386::Regs(p).allowedRegs = 0xEF;
  r386::Frame(p).currentNode = 0;
  RDefs::TreeState& trees = RDefs::Trees(p);
  trees.locations.assign(static_cast<std::size_t>(p.nVars), RDefs::Location{});
  trees.hookSets.assign(static_cast<std::size_t>(p.nVars), Color::VarSet(p.nVars));
  trees.defTrees.assign(static_cast<std::size_t>(p.nVars), nullptr);
  trees.passHookSet.Clear();
  reg386::ForgetHolders(p);
  return trees;
}

TEST_F(GenRegs, MoreValuesLiveThanRegistersGoToMemory) {
  for (int n : {6, 9, 12}) {
    Restart();
    SCOPED_TRACE(std::to_string(n) + " values");
    // v_i = p_i * 3 + i, all defined before the first is used, then summed
    // with weights so that every value counts.
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(Op(0, ir::o_add, {V(Op(0, ir::o_mul, {V(Load(0, Param(i))), K(3)})), K(i)}));
    std::int32_t sum = v[0];
    for (int i = 1; i < n; ++i) sum = Op(0, ir::o_add, {V(Op(0, ir::o_xor, {V(sum), K(i)})), V(v[static_cast<std::size_t>(i)])});
    Return(0, sum);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    if (n >= 9) {
      EXPECT_FALSE(memoryVars.empty());
      EXPECT_GE(trialRounds, 2);
    } else {
      EXPECT_TRUE(memoryVars.empty());
      EXPECT_EQ(trialRounds, 1);
    }
    // The final round takes no register the last trial round did not.
    EXPECT_EQ(finalUsedRegs & ~savedRegs, 0u);
    for (std::uint32_t seed : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 12345u}) {
      std::vector<std::uint32_t> args;
      for (int i = 0; i < n; ++i) args.push_back(seed * 7919u + static_cast<std::uint32_t>(i) * 0x01010101u);
      std::uint32_t want = args[0] * 3u;
      for (int i = 1; i < n; ++i) want = (want ^ static_cast<std::uint32_t>(i)) + (args[static_cast<std::size_t>(i)] * 3u + static_cast<std::uint32_t>(i));
      Outcome o = c.Call(args);
      ASSERT_TRUE(Clean(o));
      EXPECT_EQ(o.eax, want);
    }
  }
}

// A procedure with a 64-bit variable keeps EAX and EDX for it: a word read
// from memory into a register while only EDX of the size's registers was
// free when its rule was chosen (many values live) takes another register
// or sends a variable to memory, instead of ending in fault 951.
TEST_F(GenRegs, MemoryOperandBesideALongVariableLoadsIntoAnotherRegister) {
  for (int n : {3, 4, 5, 6, 7, 8, 9}) {
    Restart();
    SCOPED_TRACE(std::to_string(n) + " values");
    std::int32_t g = Global(64);
    std::int32_t wide = Global(8), copy = Global(8);
    std::int32_t big = Op(0, ir::o_loadmem, {A(wide, 0)}, ir::tc_int, 8);
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(Op(0, ir::o_add, {V(Load(0, Param(i))), K(i)}));
    std::int32_t sum = v[0];
    for (int i = 1; i < n; ++i) {
      std::int32_t at = Op(0, ir::o_add, {A(g, 0), V(Op(0, ir::o_mul, {V(v[static_cast<std::size_t>(i)]), K(4)}))}, ir::tc_ref);
      sum = Op(0, ir::o_add, {V(Op(0, ir::o_xor, {V(sum), V(Op(0, ir::o_loadmem, {V(at)}))})), V(v[static_cast<std::size_t>(i)])});
    }
    Stmt(0, ir::o_storemem, {A(copy, 0), V(big)}, ir::tc_int, 8);
    Return(0, sum);
    Compiled c = Compile();
    SCOPED_TRACE(Listing(c));
    for (std::uint32_t k = 0; k < 16; ++k) SetGlobalWord(g, 0x1000u * k + 7, static_cast<std::int32_t>(4 * k));
    SetGlobalWord(wide, 0xFFFFFFFFu, 0);
    SetGlobalWord(wide, 5u, 4);
    std::vector<std::uint32_t> args;
    for (int i = 0; i < n; ++i) args.push_back(static_cast<std::uint32_t>((i * 5) % 7));
    std::vector<std::uint32_t> vals;
    for (int i = 0; i < n; ++i) vals.push_back(args[static_cast<std::size_t>(i)] + static_cast<std::uint32_t>(i));
    std::uint32_t want = vals[0];
    for (int i = 1; i < n; ++i) {
      std::uint32_t x = vals[static_cast<std::size_t>(i)];
      want = (want ^ (0x1000u * x + 7)) + x;
    }
    Outcome o = c.Call(args);
    ASSERT_TRUE(Clean(o));
    EXPECT_EQ(o.eax, want);
    EXPECT_EQ(GlobalWord(copy, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GlobalWord(copy, 4), 5u);
  }
}

// The register choice's edge cases, on the state block directly.
TEST_F(GenRegs, RegisterChoiceEdgeCases) {
  using namespace reg386;
  ir::Proc& p = P();
  auto fresh = [&] {
    ClearNodeState(p);
    Regs(p).defaultRegs = Regs(p).allowedRegs = 0xEF;
    Regs(p).usedRegs = 0;
    p386::HasLongVars(p) = false;
    opAttrs::target.option_word = 0;
  };
  auto release = [&](std::uint8_t r, std::int32_t size) {
    Emit::RegPlacement pl;
    pl.reg = r;
    ReleaseReg(p, pl, size);
  };
  {
    SCOPED_TRACE("one-byte temporaries");
    fresh();
    std::uint32_t got = 0;
    for (int i = 0; i < 4; ++i) got |= Bit(ChooseReg(p, 0xEF, 1));
    EXPECT_EQ(got, kByteRegs);
  }
  {
    SCOPED_TRACE("a procedure with a 64-bit variable");
    fresh();
    p386::HasLongVars(p) = true;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t r = ChooseReg(p, 0xEF, 4);
      EXPECT_NE(r, Emit::EAX);
      EXPECT_NE(r, Emit::EDX);
    }
  }
  {
    SCOPED_TRACE("an 8-byte request");
    fresh();
    EXPECT_EQ(ChooseReg(p, 0xEF, 8), Emit::EAX);
    EXPECT_EQ(Regs(p).allowedRegs & (Bit(Emit::EAX) | Bit(Emit::EDX)), 0u);
  }
  {
    SCOPED_TRACE("EAX taken: ECX, released at once, then EDX");
    fresh();
    Regs(p).allowedRegs &= ~Bit(Emit::EAX);
    std::uint8_t first = ChooseReg(p, 0xEF, 4);
    EXPECT_EQ(first, Emit::ECX);
    release(first, 4);
    EXPECT_NE(Regs(p).allowedRegs & Bit(Emit::ECX), 0u);
    EXPECT_EQ(ChooseReg(p, 0xEF, 4), Emit::EDX);
  }
  {
    SCOPED_TRACE("NOOPTIMIZE finds no variable in a register");
    fresh();
    RegVar(p, Emit::EBX) = 0;
    EXPECT_EQ(RegOfVar(p, 0, 0xFF), Emit::EBX);
    opAttrs::target.option_word = Options::kNoOptimize;
    EXPECT_EQ(RegOfVar(p, 0, 0xFF), Emit::kNoReg);
  }
  {
    SCOPED_TRACE("a lost placement's release changes no count");
    fresh();
    for (int r = 0; r < 8; ++r) UseCount(p, r) = 3;
    std::uint32_t before = Regs(p).allowedRegs;
    release(Emit::kLostReg, 4);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(UseCount(p, r), 3) << r;
    EXPECT_EQ(Regs(p).allowedRegs, before);
  }
  fresh();
}

// A folded variable's register counts as busy for the variables it
// interferes with while it is taken, or while the node being reduced holds
// a use of it; given back elsewhere it holds no value of the folded
// variable, whose value lives inside one statement.
TEST_F(GenRegs, GivenBackRegisterOfAFoldedVariableIsNotBusy) {
  using namespace reg386;
  ir::Proc& p = P();
  std::int32_t other = Node();
  std::int32_t usedElsewhere = Load(0, Param(0)), usedHere = Load(0, Param(1));
  Op(other, ir::o_add, {V(usedElsewhere), K(1)});
  Op(0, ir::o_add, {V(usedHere), K(1)});
  std::int32_t plain = Load(0, Param(2)), v = Load(0, Param(3));
  struct Case {
    const char* name;
    std::int32_t inEBX;  // the variable whose location register is EBX
    bool folded;
    bool taken;
    std::uint32_t busy;
  };
  const std::uint32_t both = Bit(Emit::ECX) | Bit(Emit::EBX);
  const Case cases[] = {
      {"folded, used in another node, given back", usedElsewhere, true, false, Bit(Emit::ECX)},
      {"folded, used in another node, taken", usedElsewhere, true, true, both},
      {"folded, used in this node, given back", usedHere, true, false, both},
      {"not folded, given back", usedElsewhere, false, false, both},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RDefs::TreeState& trees = FreshTables(p);
    for (std::int32_t u : {c.inEBX, plain}) {
      trees.hookSets[static_cast<std::size_t>(u)].Add(v);
      trees.hookSets[static_cast<std::size_t>(v)].Add(u);
    }
    RDefs::Loc(p, c.inEBX).folded = c.folded ? 1 : 0;
    RDefs::Loc(p, c.inEBX).reg = Emit::EBX;
    RDefs::Loc(p, plain).reg = Emit::ECX;
    if (c.taken) {
      Regs(p).allowedRegs &= ~Bit(Emit::EBX);
      RegVar(p, Emit::EBX) = c.inEBX;
      UseCount(p, Emit::EBX) = 1;
    }
    EXPECT_EQ(BusyRegsOfOthers(p, v), c.busy);
  }
  RDefs::Trees(p).locations.clear();
  RDefs::Trees(p).hookSets.clear();
  ClearNodeState(p);
}

// A variable beside a hundred others: the registers held beside it are
// found among the holders of registers, which follow every location the
// allocator changes; a location written past it (a missed update) is what
// the check of the holders finds.  Its neighbours are a bit set among few
// variables, and a list among thousands.
TEST_F(GenRegs, RegistersHeldBesideManyVariablesComeFromTheHolders) {
  using namespace reg386;
  for (int others : {0, 3300}) {
    Restart();
    SCOPED_TRACE(std::to_string(others) + " other variables");
    ir::Proc& p = P();
    for (int i = 0; i < others; ++i) Op(0, ir::o_assign, {K(i)});
    std::int32_t v = Op(0, ir::o_assign, {K(0)});
    std::vector<std::int32_t> beside;
    for (int i = 0; i < 100; ++i) beside.push_back(Op(0, ir::o_assign, {K(i + 1)}));
    RDefs::TreeState& trees = FreshTables(p);
    for (std::int32_t u : beside) {
      trees.hookSets[static_cast<std::size_t>(u)].Add(v);
      trees.hookSets[static_cast<std::size_t>(v)].Add(u);
    }
    EXPECT_EQ(trees.hookSets[static_cast<std::size_t>(v)].Dense(), others == 0);
    // A variable not beside v holds ECX: not busy for v.
    std::int32_t apart = Op(0, ir::o_assign, {K(200)});
    trees.locations.resize(static_cast<std::size_t>(p.nVars));
    trees.hookSets.resize(static_cast<std::size_t>(p.nVars), Color::VarSet(p.nVars));
    trees.defTrees.resize(static_cast<std::size_t>(p.nVars), nullptr);
    RDefs::Loc(p, beside[3]).reg = Emit::EBX;
    RDefs::Loc(p, beside[50]).reg = Emit::ESI;
    RDefs::Loc(p, apart).reg = Emit::ECX;
    EXPECT_EQ(BusyRegsOfOthers(p, v), Bit(Emit::EBX) | Bit(Emit::ESI));
    struct Step {
      const char* name;
      std::int32_t var;
      std::uint8_t reg;
      std::uint32_t busy;
    };
    const Step steps[] = {
        {"a neighbour given EDI", beside[7], Emit::EDI, Bit(Emit::EBX) | Bit(Emit::ESI) | Bit(Emit::EDI)},
        {"the one in EBX moved to EDX", beside[3], Emit::EDX, Bit(Emit::EDX) | Bit(Emit::ESI) | Bit(Emit::EDI)},
        {"the one in ESI given none", beside[50], Emit::kNoReg, Bit(Emit::EDX) | Bit(Emit::EDI)},
        {"the one apart given EBX", apart, Emit::EBX, Bit(Emit::EDX) | Bit(Emit::EDI)},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      AssignRegToVar(p, step.var, step.reg, true);
      EXPECT_EQ(BusyRegsOfOthers(p, v), step.busy);
      EXPECT_NO_THROW(CheckHolders(p));
    }
    RDefs::Loc(p, beside[9]).reg = Emit::EBX;
    EXPECT_THROW(CheckHolders(p), nc::InternalFailure);
    trees.locations.clear();
    trees.hookSets.clear();
    trees.defTrees.clear();
    ForgetHolders(p);
    ClearNodeState(p);
  }
}

// The registers a statement's other variables expect back: a variable kept
// in a register whose location register holds another variable now, or
// still holds it from an earlier statement without this one holding it;
// not one in its home, whose location register is only its cluster's.
TEST_F(GenRegs, VariableInItsHomeExpectsNoRegisterBack) {
  using namespace reg386;
  ir::Proc& p = P();
  std::int32_t other = Load(0, Param(0)), u = Load(0, Param(1));
  Op(0, ir::o_add, {V(u), K(1)});
  ir::Triade* use = last_;
  struct Case {
    const char* name;
    std::uint8_t kind;
    std::int32_t holder;  // EBX's variable
    std::int32_t uses;    // EBX's holders in this statement
    std::uint32_t owed;
  };
  const Case cases[] = {
      {"in a register, its register holding another", RDefs::nt_reg, other, 1, Bit(Emit::EBX)},
      {"in a register, its register holding it for this statement", RDefs::nt_reg, u, 1, 0},
      {"in a register, its register holding it from an earlier statement", RDefs::nt_reg, u, 0, Bit(Emit::EBX)},
      {"in its home, its cluster's register holding another", RDefs::nt_val, other, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearNodeState(p);
    RDefs::Trees(p).locations.assign(static_cast<std::size_t>(p.nVars), RDefs::Location{});
    RDefs::Loc(p, u).kind = c.kind;
    RDefs::Loc(p, u).reg = Emit::EBX;
    RegVar(p, Emit::EBX) = c.holder;
    UseCount(p, Emit::EBX) = c.uses;
    // The statement's root holds u's leaf and the tree t being reduced.
    RDefs::TREE* leaf = RDefs::NewTreeNode(p);
    leaf->op = ir::o_leaf;
    leaf->operand = use->params[0];
    RDefs::TREE* t = RDefs::NewTreeNode(p);
    t->op = ir::o_loadmem;
    RDefs::TREE* root = RDefs::NewTreeNode(p);
    root->op = ir::o_storemem;
    root->kid[0] = leaf;
    root->kid[1] = t;
    leaf->parent = t->parent = root;
    EXPECT_EQ(RegsOwedInTree(p, t), c.owed);
  }
  RDefs::Trees(p).locations.clear();
  ClearNodeState(p);
}

// A register held for a variable used in place (an address) stays taken
// until its owners' uses: the choice passes over the registers of the
// variables living beside the variable and beside every owner after it,
// not only beside the last owner.
TEST_F(GenRegs, HeldRegisterAvoidsTheNeighboursOfEveryOwner) {
  using namespace reg386;
  ir::Proc& p = P();
  std::int32_t a = Op(0, ir::o_assign, {K(0)}), o1 = Op(0, ir::o_assign, {K(1)}), o2 = Op(0, ir::o_assign, {K(2)});
  struct Beside {
    std::int32_t of;
    std::uint8_t reg;
  };
  const Beside neighbours[] = {{a, Emit::EAX}, {a, Emit::EDX}, {o1, Emit::ECX},
                               {o1, Emit::ESI}, {o2, Emit::EBX}, {o2, Emit::EBP}};
  std::vector<std::int32_t> vars;
  for (std::size_t i = 0; i < std::size(neighbours); ++i) vars.push_back(Op(0, ir::o_assign, {K(10)}));
  RDefs::TreeState& trees = FreshTables(p);
  p386::HasLongVars(p) = false;
  for (std::size_t i = 0; i < std::size(neighbours); ++i) {
    std::int32_t n = vars[i];
    trees.hookSets[static_cast<std::size_t>(n)].Add(neighbours[i].of);
    trees.hookSets[static_cast<std::size_t>(neighbours[i].of)].Add(n);
    RDefs::Loc(p, n).reg = neighbours[i].reg;
  }
  RDefs::Loc(p, a).kind = RDefs::nt_addr;
  RDefs::Loc(p, a).owner = o1;
  RDefs::Loc(p, o1).kind = RDefs::nt_mem;
  RDefs::Loc(p, o1).owner = o2;
  RDefs::Loc(p, o2).kind = RDefs::nt_mem;
  EXPECT_EQ(BusyRegsOfOwners(p, a), Bit(Emit::ECX) | Bit(Emit::ESI) | Bit(Emit::EBX) | Bit(Emit::EBP));
  EXPECT_EQ(BusyRegsOfOwners(p, o2), 0u);
  RDefs::TREE* t = RDefs::NewTreeNode(p);
  t->op = ir::o_loadmem;
  t->triad = p.vars[static_cast<std::size_t>(a)].def;
  EXPECT_EQ(ChooseHeldReg(p, t, 0xEF, 4), Emit::EDI);
  trees.locations.clear();
  trees.hookSets.clear();
  trees.defTrees.clear();
  ClearNodeState(p);
}

// The error reporter of the death tests: the fault on standard error.
class PrintingErrors : public xiEnv::ErrorsDesc {
public:
  void FaultMsg(const xiEnv::TPOS&, std::int32_t n, const nc::Args&) override { std::fprintf(stderr, "fault %d\n", n); }
};

TEST_F(GenRegs, NoVictimLeftIsFault951) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        xiEnv::errors = nc::New<PrintingErrors>();
        RDefs::Trees(P()).locations.assign(1, RDefs::Location{});
        reg386::ClearNodeState(P());
        reg386::Regs(P()).allowedRegs = 0;
        for (int r = 0; r < 8; ++r) reg386::UseCount(P(), r) = 1;  // every register a temporary's
        reg386::FreeRegBySpill(P(), 0xEF, 4);
      },
      ::testing::ExitedWithCode(9), "fault 951");
}

TEST_F(GenRegs, NineX87ValuesAreFault951) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        xiEnv::errors = nc::New<PrintingErrors>();
        r386::Code(P()).x87Depth = 7;
        r386::ReserveX87Depth(P(), 2);
        r386::CheckFloats(P());
      },
      ::testing::ExitedWithCode(9), "fault 951");
  // Eight are allowed.
  r386::Code(P()).x87Depth = 7;
  r386::Frame(P()).x87HighWater = 0;
  r386::ReserveX87Depth(P(), 1);
  r386::CheckFloats(P());
  EXPECT_EQ(r386::Frame(P()).x87HighWater, 8);
  r386::Code(P()).x87Depth = 0;
  r386::Frame(P()).x87HighWater = 0;
}

TEST_F(GenRegs, RealConstantAsAddressIsFault952) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ir::Triade* x = Temp(ir::o_add, 2, ir::tc_int, 4);
  ir::ParConst(x->params[1], Real(1.5));
  RDefs::TREE* base = RDefs::NewTreeNode(P());
  base->goal = RDefs::nt_base;
  RDefs::TREE* leaf = RDefs::NewTreeNode(P());
  leaf->op = ir::o_leaf;
  leaf->operand = x->params[1];
  RDefs::TREE* t = RDefs::NewTreeNode(P());
  t->op = ir::o_add;
  t->triad = x;
  EXPECT_EXIT(
      {
        xiEnv::errors = nc::New<PrintingErrors>();
        r386::AddrAddConst(P(), t, base, leaf);
      },
      ::testing::ExitedWithCode(9), "fault 952");
  EXPECT_EXIT(
      {
        xiEnv::errors = nc::New<PrintingErrors>();
        Emit::AddrMode am;
        r386::AddrOfParam(P(), am, x->params[1]);
      },
      ::testing::ExitedWithCode(9), "fault 952");
}

}  // namespace
}  // namespace x86_test
