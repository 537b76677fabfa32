// Colouring: on random programs (after pre-generation) every colouring
// passes the independent check and the program keeps its meaning (splitting
// adds copies); homes, clusters and splitting on fixtures; the check itself
// catches a bad colouring.
#include <random>

#include "natcomp/emit/Options.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/tests/MachineFixture.h"

namespace x86_test {
namespace {

class ColorTest : public MachineTest {
public:
  void SetUp() override {
    MachineTest::SetUp();
    StandardLocals();
  }
  // x = load la; y = load lb; return x + y, at the end of node 0.
  std::pair<ir::Triade*, ir::Triade*> SumOfTwoLoads(std::int32_t la, std::int32_t lb) {
    if (P().nNodes == 0) ControlGraph::AddNode(P());
    ir::Triade* x = VarDef(0, ir::o_load, 1);
    Local(x->params[0], la);
    ir::Triade* y = VarDef(0, ir::o_load, 1);
    Local(y->params[0], lb);
    ir::Triade* sum = VarDef(0, ir::o_add, 2);
    Use(sum->params[0], x->res);
    Use(sum->params[1], y->res);
    ir::Triade* end = Plain(ir::o_ret, 1);
    Use(end->params[0], sum->res);
    Put(0, end);
    return {x, y};
  }

  std::int32_t Count(std::uint8_t op) {
    std::int32_t k = 0;
    for (std::int32_t n = 0; n < P().nNodes; ++n)
      if (N(n).alive)
        for (ir::Triade* t : Triads(n)) k += t->op == op ? 1 : 0;
    return k;
  }

  const Color::VarHome& Home(std::int32_t v) { return Color::ColorOf(P()).homes[static_cast<std::size_t>(v)]; }
  // The variable a triad defines now (colouring renumbers variables).
  static std::int32_t Res(const ir::Triade* t) { return t->res; }
};

TEST_F(ColorTest, RandomProgramsColourCorrectlyAndKeepTheirMeaning) {
  int kept = 0, split = 0;
  for (int seed = 0; seed < 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<interp::Outcome> before;
    if (!PreparedRandom(static_cast<std::uint32_t>(seed * 7919 + 5), 3 + seed % 8, seed % 4 == 0, &before)) continue;
    std::int32_t assigns = Count(ir::o_assign);
    try {
      Color::ColorVariables(P());  // checked inside
    } catch (const nc::InternalFailure& f) {
      ADD_FAILURE() << f.what() << "\n" << irDump::Render(P(), 'l', "coloured");
      return;
    }
    Verify("ColorVariables");
    split += Count(ir::o_assign) - assigns;
    std::size_t i = 0;
    for (const interp::Input& in : Inputs()) {
      interp::Outcome after = interp::Run(P(), in);
      EXPECT_EQ(after, before[i]) << after.Text() << "\nbefore: " << before[i].Text();
      ++i;
    }
    if (HasFailure()) {
      ADD_FAILURE() << irDump::Render(P(), 'l', "coloured");
      return;
    }
    Color::ResetAfterProc();
    ++kept;
  }
  EXPECT_GT(kept, 100);
}

TEST_F(ColorTest, TheCheckCatchesTwoLiveVariablesInOneHome) {
  SumOfTwoLoads(a, b);
  Color::ColorVariables(P());
  ASSERT_EQ(Color::ColorOf(P()).coloured, 2);
  EXPECT_NE(Home(0).local, Home(1).local);
  Color::ColorOf(P()).homes[1].local = Home(0).local;
  Color::ColorOf(P()).homes[1].offset = Home(0).offset;
  EXPECT_THROW(Color::CheckColouring(P()), nc::InternalFailure);
}

// NOOPTIMIZE: every variable that came from a local lives in that local.
TEST_F(ColorTest, WithoutOptimisationVariablesLiveInTheirOwnLocals) {
  opAttrs::target.option_word |= Options::kNoOptimize;
  PreparedRandom(77, 6, false, nullptr);
  Color::ColorVariables(P());
  std::int32_t withOrigin = 0;
  for (std::int32_t v = 0; v < P().nVars; ++v) {
    std::int32_t origin = P().vars[static_cast<std::size_t>(v)].origin;
    if (origin == -1) continue;
    ++withOrigin;
    ASSERT_TRUE(Color::IsColoured(P(), v)) << "v" << v;
    EXPECT_EQ(Home(v).local, origin);
    EXPECT_EQ(Home(v).offset, 0);
  }
  EXPECT_GT(withOrigin, 3);
}

// Variables numbered past 32,767 interfere like any others: two loads of
// one local that are live together get homes that do not overlap.
TEST_F(ColorTest, MoreThan32768VariablesColourCorrectly) {
  ControlGraph::AddNode(P());
  for (int i = 0; i < 33000; ++i) {
    ir::Triade* dead = VarDef(0, ir::o_load, 1);
    Local(dead->params[0], c);
  }
  auto [x, y] = SumOfTwoLoads(a, a);
  Color::ColorVariables(P());
  std::int32_t vx = x->res, vy = y->res;
  ASSERT_GE(vx, 32768);
  ASSERT_GE(vy, 32768);
  EXPECT_TRUE(Color::Interferes(P(), vx, vy));
  EXPECT_TRUE(Color::Interferes(P(), vy, vx));
  EXPECT_FALSE(Home(vx).local == Home(vy).local && Home(vx).offset == Home(vy).offset);
}

// ---------------------------------------------------------------------------
// Homes and clusters

// A fi and its operands take one home when no operand interferes with
// another: the copies the fi stands for vanish.
TEST_F(ColorTest, AFiWebTakesOneHome) {
  Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
  std::int32_t x = DefineIn(1, 1);
  std::int32_t y = DefineIn(2, 2);
  ir::Triade* f = FiIn(3, {x, y});
  ControlGraph::KillTriade(P(), N(3).last);
  ir::Triade* end = Plain(ir::o_ret, 1);
  Use(end->params[0], f->res);
  Put(3, end);
  Color::ColorVariables(P());
  ASSERT_EQ(Color::ColorOf(P()).coloured, 3);
  EXPECT_EQ(Color::ColorOf(P()).clusterCount, 1);
  EXPECT_EQ(Color::ColorOf(P()).clusters[0].count, 3);
  EXPECT_GE(Home(0).local, Color::ColorOf(P()).firstNewLocal);  // no candidate: a new local
}

// A cluster's weight divides its members' benefit by its live count over
// 5, plus 1, and that live count starts at 1: here the members are live at
// the ends of four nodes, which makes a divisor of 2 (1 when counted from 0).
TEST_F(ColorTest, AClustersLiveCountStartsAtOne) {
  Build(6, {{0, 1}, {0, 3}, {1, 2}, {2, 5}, {5, 4}, {3, 4}});
  std::int32_t x = DefineIn(1, 1);
  std::int32_t y = DefineIn(3, 2);
  ir::Triade* f = FiIn(4, {x, y});
  ControlGraph::KillTriade(P(), N(4).last);
  ir::Triade* end = Plain(ir::o_ret, 1);
  Use(end->params[0], f->res);
  Put(4, end);
  Color::ColorVariables(P());
  ASSERT_EQ(Color::ColorOf(P()).clusterCount, 1);
  std::int32_t benefit = 0, live = 0;
  for (std::int32_t m : Color::ColorOf(P()).clusters[0].members) {
    benefit += Color::VarBenefit(P(), m, -1);
    live += Color::LiveNodeCount(P(), m, -1);
  }
  EXPECT_EQ(benefit, 2 + 2 + 2);  // two definitions, one use by the return
  EXPECT_EQ(live, 4);
  std::int16_t w = Color::GetVarWeight(P(), f->res);
  EXPECT_EQ(w, (benefit + P().nNodes - 1) / 2);
  for (std::int32_t m : Color::ColorOf(P()).clusters[0].members) EXPECT_EQ(Color::GetVarWeight(P(), m), w);
}

// Two variables that are live together share an 8-byte local in its two
// halves.
TEST_F(ColorTest, InterferingVariablesShareALocalInBytesThatDoNotOverlap) {
  std::int32_t wide = AddLocal("wide", ir::tc_rec, 8);
  ControlGraph::AddNode(P());
  ir::Triade* lo = VarDef(0, ir::o_loadmem, 1);
  Addr(lo->params[0], wide, 0);
  ir::Triade* hi = VarDef(0, ir::o_loadmem, 1);
  Addr(hi->params[0], wide, 4);
  ir::Triade* sum = VarDef(0, ir::o_add, 2);
  Use(sum->params[0], lo->res);
  Use(sum->params[1], hi->res);
  ir::Triade* end = Plain(ir::o_ret, 1);
  Use(end->params[0], sum->res);
  Put(0, end);
  Color::ColorVariables(P());
  ASSERT_EQ(Color::ColorOf(P()).coloured, 2);
  EXPECT_TRUE(Color::Interferes(P(), 0, 1));
  EXPECT_EQ(Home(lo->res).local, wide);
  EXPECT_EQ(Home(lo->res).offset, 0);
  EXPECT_EQ(Home(hi->res).local, wide);
  EXPECT_EQ(Home(hi->res).offset, 4);
  EXPECT_EQ(Color::ColorOf(P()).clusterCount, 2);
}

// A load past the end of a local (an element behind a bounds check that
// always fails, of an array on the stack) offers no home there: the
// variable gets a new local, and the check passes.
TEST_F(ColorTest, AnAccessPastTheEndOfALocalOffersNoHome) {
  std::int32_t arr = AddLocal("arr", ir::tc_rec, 8);
  ControlGraph::AddNode(P());
  ir::Triade* past = VarDef(0, ir::o_loadmem, 1);
  Addr(past->params[0], arr, 12);
  ir::Triade* end = Plain(ir::o_ret, 1);
  Use(end->params[0], past->res);
  Put(0, end);
  Color::ColorVariables(P());
  ASSERT_EQ(Color::ColorOf(P()).coloured, 1);
  EXPECT_GE(Home(past->res).local, Color::ColorOf(P()).firstNewLocal);
  EXPECT_NO_THROW(Color::CheckColouring(P()));
}

// Of two candidates of equal weight the lower-numbered variable's wins, and
// of one variable's candidates the earlier: x and y, both loaded from a and
// live together, weigh the same; x is also stored to b, later.
TEST_F(ColorTest, EqualWeightsGoToTheLowerVariableAndTheEarlierCandidate) {
  auto [x, y] = SumOfTwoLoads(a, a);
  ir::Triade* store = Def(ir::o_store, b, 1);
  Use(store->params[0], x->res);
  ControlGraph::InsertTriadeBefore(P(), store, N(0).last);
  Color::ColorVariables(P());
  ASSERT_TRUE(Color::IsColoured(P(), x->res));
  ASSERT_LT(x->res, y->res);
  EXPECT_EQ(Home(x->res).local, a);                     // not b, its later candidate
  EXPECT_GE(Home(y->res).local, Color::ColorOf(P()).firstNewLocal);  // a taken by x, live with y
}

TEST_F(ColorTest, AProcedureWithVariablesButNoneSelectedHasNoClusters) {
  ControlGraph::AddNode(P());
  std::int32_t v = ConstVar(0, 4);
  ir::Triade* end = Plain(ir::o_ret, 1);
  Use(end->params[0], v);
  Put(0, end);
  Color::ColorVariables(P());
  EXPECT_EQ(Color::ColorOf(P()).coloured, 0);
  EXPECT_EQ(Color::ColorOf(P()).clusterCount, 0);
  EXPECT_FALSE(Color::ColorOf(P()).liveOut.empty());
}

// ---------------------------------------------------------------------------
// Live-range splitting

class SplitTest : public ColorTest {
public:
  // v is defined at the entry, stays live along a chain of 100 nodes, is
  // used ten times in each of two loops that follow one another, and once
  // at the end.  Each loop passes the split test.
  void TwoLoops() {
    std::vector<std::pair<std::int32_t, std::int32_t>> arcs;
    for (std::int32_t i = 0; i < 100; ++i) arcs.push_back({i, i + 1});
    arcs.insert(arcs.end(), {{100, 101}, {101, 102}, {102, 101}, {101, 103}, {103, 104}, {104, 105}, {105, 104},
                             {104, 106}});
    Build(107, arcs);
    v = DefineIn(0, 3);
    for (std::int32_t body : {102, 105})
      for (int i = 0; i < 10; ++i) UseIn(body, {v});
    ControlGraph::KillTriade(P(), N(106).last);
    ir::Triade* end = Plain(ir::o_ret, 1);
    Use(end->params[0], v);
    Put(106, end);
    ControlGraph::FindLoops(P());
  }
  std::int32_t v = -1;
};

TEST_F(SplitTest, AVariableUsedHeavilyInTwoLoopsIsSplitAtEachPreHeader) {
  TwoLoops();
  std::int32_t vars = P().nVars;
  Color::ColorVariables(P());
  Verify("ColorVariables");
  EXPECT_EQ(Count(ir::o_assign), 2 + 1);  // two copies and the definition
  EXPECT_EQ(P().nVars, vars + 2);
  // The copies stand at the ends of the two pre-headers; the loops use them.
  for (std::int32_t l = 0; l < P().nLoops; ++l) {
    const ir::Triade* last = N(P().loops[static_cast<std::size_t>(l)].preheader).last;
    ASSERT_NE(last->prev, nullptr);
    EXPECT_EQ(last->prev->op, ir::o_assign);
  }
}

TEST_F(SplitTest, NoSplittingWithTheOptionNosplitvars) {
  Option("nosplitvars");
  TwoLoops();
  std::int32_t vars = P().nVars;
  Color::ColorVariables(P());
  EXPECT_EQ(Count(ir::o_assign), 1);
  EXPECT_EQ(P().nVars, vars);
}

}  // namespace
}  // namespace x86_test
