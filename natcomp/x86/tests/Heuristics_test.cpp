// The selection heuristics on small procedures made ready for selection
// (colouring, forests, one trial pass): where a variable lives between its
// definition and its uses (an address its users absorb, a scaled index, the
// memory operand it was loaded from, or a register), how minimal allocation
// and colouring turn folding off, and the weight comparison's boundary.
#include <functional>

#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/model/pcK.h"
#include "natcomp/x86/DAG.h"
#include "natcomp/x86/Heuristics.h"
#include "natcomp/x86/Iselect.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/tests/SelectFixture.h"

namespace x86_test {
namespace {

class HeuristicsTest : public SelectTest {
public:
  void SetUp() override {
    SelectTest::SetUp();
    CodeDef::Init();
    EmitBin::Init();
    StandardLocals();
    ControlGraph::AddNode(P());
  }

  // Pre-generation, colouring, the forests and one trial pass, as the pass
  // list runs them.
  void Select() {
    Put(last, ir::NewTriadeInit(P(), 0, ir::o_ret, ir::tc_void, 0));
    PrepGen::Prepare(P());
    ControlGraph::FindLoops(P());
    Color::ColorVariables(P());
    P().obj = nc::New<pcK::object_rec>();
    pcK::InitObject(P().obj, pcK::ob_proc);
    P().obj->name = nc::StrOf("proc");
    r386::Output(P()) = Iselect::InitOutput(&opAttrs::unit);
    r386::Output(P())->Init();
    Iselect_I::BeginSelection(P(), false, false);
    Iselect_I::TrialPass(P());
  }
  // The location kind the heuristics choose for the variable x defines
  // (colouring renumbers the variables: x->res is read afterwards).
  std::uint8_t KindOf(const ir::Triade* x) { return Heuristics::ChooseLocKind(P(), RDefs::DefTree(P(), x->res)); }

  // v := load l in node n.
  ir::Triade* Load(std::int32_t l, std::int32_t n = 0) {
    ir::Triade* t = VarDef(n, ir::o_load, 1);
    Local(t->params[0], l);
    return t;
  }
  // v := #k in node 0: a value without home, of a weight like its users'.
  ir::Triade* Input(std::int32_t k) {
    ir::Triade* t = VarDef(0, ir::o_assign, 1);
    Const(t->params[0], k);
    return t;
  }
  // x := s op y, y a variable or (without y) the constant k, in the last
  // node.
  ir::Triade* Arith(std::uint8_t op, const ir::Triade* s, const ir::Triade* y, std::int32_t k = 0) {
    ir::Triade* t = VarDef(last, op, 2);
    Use(t->params[0], s->res);
    if (y != nullptr) Use(t->params[1], y->res);
    else Const(t->params[1], k);
    return t;
  }
  // v := loadmem [x] in node n (the last node by default).
  ir::Triade* LoadMem(const ir::Triade* x, std::int32_t n = -1) {
    if (n < 0) n = last;
    ir::Triade* t = VarDef(n, ir::o_loadmem, 1);
    Use(t->params[0], x->res);
    return t;
  }
  // storemem [x], y (x a variable, or the address of local l when x is
  // null) in node n (the last node by default).
  void StoreMem(const ir::Triade* x, const ir::Triade* y, std::int32_t l = -1, std::int32_t n = -1) {
    if (n < 0) n = last;
    ir::Triade* t = Put(n, Plain(ir::o_storemem, 2));
    if (x != nullptr) Use(t->params[0], x->res);
    else Addr(t->params[0], l, 0);
    Use(t->params[1], y->res);
  }
  void Push(const ir::Triade* x) { Use(Put(last, Plain(ir::o_push, 1))->params[0], x->res); }
  // A second node after node 0, where the procedure then ends.
  void SecondNode() {
    ControlGraph::AddNode(P());
    ControlGraph::NewArc(P(), 0, 1, 1, 0);
    last = 1;
  }

  std::int32_t last = 0;
};

// x := s + t, two variables, used as the address of a load and a store:
// the users absorb it into their address modes unless a use needs its
// value, minimal allocation is on, or x has a home of its own.
TEST_F(HeuristicsTest, TheSumOfTwoVariablesAsAnAddress) {
  struct Case {
    const char* name;
    std::function<void(HeuristicsTest&, ir::Triade* x, ir::Triade* s)> more;
    bool minimal;
    std::uint8_t want;
  } rows[] = {
      {"address of a load and a store", nullptr, false, RDefs::nt_addr},
      {"also pushed as an argument", [](HeuristicsTest& h, ir::Triade* x, ir::Triade*) { h.Push(x); }, false,
       RDefs::nt_reg},
      {"also stored as a value", [](HeuristicsTest& h, ir::Triade* x, ir::Triade* s) { h.StoreMem(s, x); }, false,
       RDefs::nt_reg},
      {"minimal allocation", nullptr, true, RDefs::nt_reg},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    StandardLocals();
    ControlGraph::AddNode(P());
    last = 0;
    P().reducedOpt = row.minimal;
    ir::Triade* s = Load(a);
    ir::Triade* t = Load(b);
    SecondNode();
    ir::Triade* x = Arith(ir::o_add, s, t);
    ir::Triade* y = LoadMem(x);
    StoreMem(x, y);
    if (row.more) row.more(*this, x, s);
    Select();
    ASSERT_FALSE(Color::IsColoured(P(), x->res));
    TREE* tree = RDefs::DefTree(P(), x->res);
    EXPECT_EQ(KindOf(x), row.want) << Row(tree);
    // Minimal allocation keeps every variable in memory: no place is
    // chosen, and no address is cheaper than a register.
    if (!row.minimal) {
      EXPECT_LT(tree->cost[RDefs::nt_addr], tree->cost[RDefs::nt_reg]) << Row(tree);
      EXPECT_EQ(RDefs::Loc(P(), x->res).kind, row.want);
    }
    // A variable folded into an address keeps its inputs alive at its uses:
    // they are hooked to it, may share no register with what lives beside
    // it (y), and carry its profit besides their own weight.
    if (row.want == RDefs::nt_addr) {
      for (const ir::Triade* in : {s, t}) {
        std::int32_t v = in->res;
        EXPECT_EQ(RDefs::Loc(P(), v).owner, x->res);
        EXPECT_TRUE(RDefs::Loc(P(), v).hooked);
        EXPECT_TRUE(Heuristics::Related(P(), v, y->res));
        EXPECT_EQ(RDefs::Loc(P(), v).profit, Color::GetVarWeight(P(), v) + RDefs::Loc(P(), x->res).profit);
      }
    }
    Color::ResetAfterProc();
    RDefs::ForgetTrees(P());
  }
}

// x := s * 4 used only as parts of addresses becomes a scaled index, before
// any whole address is tried; a use of its value keeps it in a register,
// and so do a scale that addresses cannot take and minimal allocation.
TEST_F(HeuristicsTest, AProductByAScaleAsAnIndex) {
  struct Case {
    const char* name;
    std::int32_t scale;
    bool pushed;
    bool minimal;
    std::uint8_t want;
  } rows[] = {
      {"scale 4 of a load's and a store's address", 4, false, false, RDefs::nt_index},
      {"also pushed", 4, true, false, RDefs::nt_reg},
      {"scale 3", 3, false, false, RDefs::nt_reg},
      {"minimal allocation", 4, false, true, RDefs::nt_reg},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    StandardLocals();
    ControlGraph::AddNode(P());
    last = 0;
    P().reducedOpt = row.minimal;
    ir::Triade* s = Input(12);
    SecondNode();
    ir::Triade* x = Arith(ir::o_mul, s, nullptr, row.scale);
    ir::Triade* y = LoadMem(x);
    StoreMem(x, y);
    if (row.pushed) Push(x);
    Select();
    EXPECT_EQ(KindOf(x), row.want) << Row(RDefs::DefTree(P(), x->res));
    Color::ResetAfterProc();
    RDefs::ForgetTrees(P());
  }
}

// A loaded value stays the memory operand it was loaded from only when it
// has at most two uses, all in its own node, none of them part of an
// address, and minimal allocation is off.
TEST_F(HeuristicsTest, ALoadedValueAsItsMemoryOperand) {
  struct Case {
    const char* name;
    std::int32_t uses;
    bool otherNode;
    bool minimal;
    bool asAddress;
    std::uint8_t want;
  } rows[] = {
      {"pushed twice", 2, false, false, false, RDefs::nt_mem},
      {"pushed once", 1, false, false, false, RDefs::nt_mem},
      {"pushed three times", 3, false, false, false, RDefs::nt_reg},
      {"a use in another node", 2, true, false, false, RDefs::nt_reg},
      {"minimal allocation", 2, false, true, false, RDefs::nt_reg},
      {"a use as an address", 2, false, false, true, RDefs::nt_reg},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    Fresh();
    StandardLocals();
    ControlGraph::AddNode(P());
    last = 0;
    P().reducedOpt = row.minimal;
    ir::Triade* y = LoadMem(Input(400), 0);
    if (row.otherNode) SecondNode();
    for (std::int32_t i = 0; i < row.uses; ++i) Push(y);
    if (row.asAddress) LoadMem(y, last);
    Select();
    EXPECT_EQ(KindOf(y), row.want) << Row(RDefs::DefTree(P(), y->res));
    Color::ResetAfterProc();
    RDefs::ForgetTrees(P());
  }
}

// A coloured variable gets the default whatever its uses: the sum of the
// first test, kept in a local of its own, stays in a register.
TEST_F(HeuristicsTest, AColouredVariableGetsTheDefault) {
  ir::Triade* s = Load(a);
  ir::Triade* t = Load(b);
  SecondNode();
  ir::Triade* x = Arith(ir::o_add, s, t);
  ir::Triade* y = LoadMem(x);
  StoreMem(x, y);
  ir::Triade* keep = Put(last, Def(ir::o_store, c, 1));
  Use(keep->params[0], x->res);
  Select();
  ASSERT_TRUE(Color::IsColoured(P(), x->res));
  EXPECT_EQ(KindOf(x), RDefs::nt_reg);
}

// Neither weight may reach ten times the other, the tenth rounded down:
// weights 6 and 60 are not comparable, 8 and 60 are.  In a procedure of
// one node a variable weighs 2 for its definition and 2 for each use.
TEST_F(HeuristicsTest, ComparableWeightsBoundary) {
  auto withUses = [&](std::int32_t uses) {
    ir::Triade* v = Input(uses);
    for (std::int32_t i = 0; i < uses; ++i) Push(v);
    return v;
  };
  ir::Triade* six = withUses(2);
  ir::Triade* eight = withUses(3);
  ir::Triade* sixty = withUses(29);
  Select();
  for (auto [x, w] : {std::pair{six, 6}, std::pair{eight, 8}, std::pair{sixty, 60}})
    ASSERT_EQ(Color::GetVarWeight(P(), x->res), w);
  // A leaf of each variable: its use in the first push after it.
  auto leaf = [&](const ir::Triade* x) { return Leaf(nc::Nil(P().vars[static_cast<std::size_t>(x->res)].firstUse)); };
  EXPECT_FALSE(Heuristics::ComparableWeights(P(), leaf(six), sixty->res));
  EXPECT_FALSE(Heuristics::ComparableWeights(P(), leaf(sixty), six->res));
  EXPECT_TRUE(Heuristics::ComparableWeights(P(), leaf(eight), sixty->res));
  EXPECT_TRUE(Heuristics::ComparableWeights(P(), leaf(sixty), eight->res));
  EXPECT_TRUE(Heuristics::ComparableWeights(P(), leaf(six), eight->res));
  // A leaf that names no variable is comparable with anything.
  ir::Triade* k = Put(0, Plain(ir::o_push, 1));
  Const(k->params[0], 7);
  EXPECT_TRUE(Heuristics::ComparableWeights(P(), Leaf(k->params[0]), sixty->res));
}

}  // namespace
}  // namespace x86_test
