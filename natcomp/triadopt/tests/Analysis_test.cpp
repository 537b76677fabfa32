// Value relations: the proofs of the relation rules on small graphs.
#include "natcomp/triadopt/Analysis.h"

#include <algorithm>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

using namespace Analysis;

class AnalysisTest : public ProgramTest {
public:
  void SetUp() override {
    ProgramTest::SetUp();
    savedWord_ = opAttrs::target.option_word;
    opAttrs::target.option_word = 0;
    StandardLocals();
    for (int i = 0; i < 3; ++i) ControlGraph::AddNode(P());
    Optimize::Init(P());
  }
  void TearDown() override {
    opAttrs::target.option_word = savedWord_;
    ProgramTest::TearDown();
  }

  ir::Param* K(std::int32_t x, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    ir::Param* q = nullptr;
    ir::NewParam(P(), q);
    ir::ParConst(q, Calc::CalcMake(x, cls, size));
    return q;
  }
  ir::Param* Use(std::int32_t v) {
    ir::Param* q = nullptr;
    ir::NewParam(P(), q);
    ir::ParVar(P(), q, v, false, 0);
    return q;
  }
  // A variable defined in node n (from a parameter, unknown value).
  std::int32_t Unknown(std::int32_t n, std::uint8_t cls = ir::tc_int) {
    ir::Triade* t = Temp(ir::o_assign, 1, cls, 4);
    Local(t->params[0], p0);
    Put(n, t);
    return t->res;
  }
  // The context: a triad at the end of node n.
  ir::Triade* Here(std::int32_t n) { return Put(n, Plain(ir::o_goto, 0)); }
  void Analyse() {
    ControlGraph::FindDominators(P());
    ControlGraph::FindArcsDominators(P());
  }
  // x == k ends node 0: node 1 follows when they are equal, node 2 when
  // not; each ends with the triad returned (the contexts), the graph
  // analysed.
  struct Branch {
    ir::Triade* test;
    ir::Triade* equal;
    ir::Triade* differs;
  };
  Branch EqualityBranch(std::int32_t x, std::int32_t k) {
    ir::Triade* branch = Plain(ir::o_ifeq, 2);
    ir::ParVarUse(P(), branch->params[0], x);
    Const(branch->params[1], k);
    Put(0, branch);
    ControlGraph::NewArc(P(), 0, 1, 0, 0);
    ControlGraph::NewArc(P(), 0, 2, 0, 0);
    Branch b{branch, Put(1, Plain(ir::o_ret, 0)), Put(2, Plain(ir::o_ret, 0))};
    Analyse();
    return b;
  }

  std::uint32_t savedWord_ = 0;
};

TEST_F(AnalysisTest, AnOperandIsAtMostItselfUnlessItMayBeNaN) {
  std::int32_t v = Unknown(0);
  std::int32_t f = Unknown(0, ir::tc_float);
  ir::Triade* ctx = Here(0);
  Analyse();
  EXPECT_TRUE(ProveRelation(P(), Use(v), Use(v), ir::tc_int, 4, ctx));
  EXPECT_FALSE(ProveRelation(P(), Use(f), Use(f), ir::tc_float, 4, ctx));
  EXPECT_FALSE(ProveRelation2(P(), Use(v), Use(v), ir::tc_int, 4, ctx));
}

TEST_F(AnalysisTest, ConstantsAreDecidedEvenWithoutOptimisation) {
  ir::Triade* ctx = Here(0);
  Analyse();
  for (std::uint32_t word : {0u, 0x20u}) {
    SCOPED_TRACE(word);
    opAttrs::target.option_word = word;
    EXPECT_TRUE(ProveRelation(P(), K(3), K(5), ir::tc_int, 4, ctx));
    EXPECT_TRUE(ProveRelation2(P(), K(3), K(5), ir::tc_int, 4, ctx));
    EXPECT_TRUE(ProveRelation3(P(), K(3), K(5), ir::tc_int, 4, ctx));
    EXPECT_FALSE(ProveEqual(P(), K(3), K(5), ir::tc_int, 4, ctx));
  }
  EXPECT_FALSE(ProveNil(P(), P().opt.zeroParam, ctx));  // under NOOPTIMIZE
  opAttrs::target.option_word = 0;
  EXPECT_TRUE(ProveNil(P(), P().opt.zeroParam, ctx));
}

TEST_F(AnalysisTest, LimitsOfTheType) {
  std::int32_t v = Unknown(0);
  ir::Triade* ctx = Here(0);
  Analyse();
  ir::Param max{};
  ir::Param* hi = K(0);
  ir::ParConst(hi, Calc::CalcMaxOf(ir::tc_int, 4));
  ir::Param* lo = K(0);
  ir::ParConst(lo, Calc::CalcMinOf(ir::tc_int, 4));
  EXPECT_TRUE(ProveRelation(P(), Use(v), hi, ir::tc_int, 4, ctx));
  EXPECT_TRUE(ProveRelation(P(), lo, Use(v), ir::tc_int, 4, ctx));
  EXPECT_FALSE(ProveRelation(P(), Use(v), K(5), ir::tc_int, 4, ctx));
  opAttrs::target.option_word = 0x20;
  EXPECT_FALSE(ProveRelation(P(), Use(v), Use(Unknown(0)), ir::tc_int, 4, ctx));
}

TEST_F(AnalysisTest, LoopVariableIsBoundedByItsLimitOrStart) {
  for (std::int32_t step : {1, -1}) {
    SCOPED_TRACE(step);
    std::int32_t n = Unknown(0);
    ir::Triade* f = Temp(ir::o_for, 3);
    Const(f->params[0], 0);
    ir::ParVarUse(P(), f->params[1], n);
    Const(f->params[2], step);
    Put(0, f);
    ir::Triade* e = Temp(ir::o_forend, 3);
    Const(e->params[0], 0);
    ir::ParVarUse(P(), e->params[1], n);
    Const(e->params[2], step);
    Put(1, e);
    ir::Triade* fi = Temp(ir::o_fi, 2);
    ir::ParVarUse(P(), fi->params[0], f->res);
    ir::ParVarUse(P(), fi->params[1], e->res);
    Put(1, fi);
    ir::Triade* ctx = Here(2);
    Analyse();
    // Ascending: i <= n as n <= n; descending: as 0 <= n, which is unknown.
    EXPECT_EQ(ProveRelation(P(), Use(fi->res), Use(n), ir::tc_int, 4, ctx), step == 1);
  }
}

TEST_F(AnalysisTest, APassedBoundCheck) {
  std::int32_t i = Unknown(0);
  std::int32_t len = Unknown(0);
  ir::Triade* check = Plain(ir::o_chkgeu, 2);
  ir::ParVarUse(P(), check->params[0], i);
  ir::ParVarUse(P(), check->params[1], len);
  Put(0, check);
  ir::Triade* ctx = Here(0);
  ir::Triade* before = check->prev;
  Analyse();
  EXPECT_TRUE(ProveRelation2(P(), Use(i), Use(len), ir::tc_int, 4, ctx));
  EXPECT_TRUE(ProveRelation(P(), K(0), Use(i), ir::tc_int, 4, ctx));
  EXPECT_FALSE(ProveRelation2(P(), Use(i), Use(len), ir::tc_int, 4, before));
}

TEST_F(AnalysisTest, SumRuleOnlyWhenTheSumCannotWrap) {
  const struct {
    const char* name;
    std::int32_t k;
    std::uint8_t flag;
    bool bounded;  // a dominating check proves a < 100
    bool proved;
  } cases[] = {
      {"j = i + 1, nothing known of i: MAX + 1 wraps", 1, 0, false, false},
      {"j = i + 5 after i < 100", 5, 0, true, true},
      {"j = i + (-1)", -1, 0, true, false},
      {"j = i - 5", 5, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t a = Unknown(0);
    if (c.bounded) {
      ir::Triade* check = Plain(ir::o_chkge, 2);
      ir::ParVarUse(P(), check->params[0], a);
      Const(check->params[1], 100);
      Put(0, check);
    }
    ir::Triade* sum = Temp(ir::o_add, 2);
    ir::ParVarUse(P(), sum->params[0], a);
    Const(sum->params[1], c.k);
    sum->params[1]->opFlags = c.flag;
    Put(0, sum);
    ir::Triade* ctx = Here(0);
    Analyse();
    EXPECT_EQ(ProveRelation(P(), Use(a), Use(sum->res), ir::tc_int, 4, ctx), c.proved);
    ControlGraph::KillTriade(P(), ctx);
  }
}

// k <= y - m from a dominating check that proves y > lower: only when
// k + m - 1 < y follows, which also keeps y - m from wrapping.
TEST_F(AnalysisTest, DifferenceRuleFromALowerBound) {
  const struct {
    const char* name;
    std::int32_t k;      // the constant compared
    std::int32_t c;      // the added constant
    std::uint8_t flag;   // 1: c is subtracted
    bool checked;        // a check proves y > lower
    std::int32_t lower;
    bool proved;
  } cases[] = {
      {"0 <= y - 1 after y > 0", 0, 1, 1, true, 0, true},
      {"0 <= y + (-1) after y > 0", 0, -1, 0, true, 0, true},
      {"0 <= y - 1, nothing known of y", 0, 1, 1, false, 0, false},
      {"1 <= y - 1 after y > 0: y may be 1", 1, 1, 1, true, 0, false},
      {"2 <= y - 3 after y > 4", 2, 3, 1, true, 4, true},
      {"3 <= y - 3 after y > 4: y may be 5", 3, 3, 1, true, 4, false},
      {"MIN <= y - 1 after y > MIN: y - 1 does not wrap", INT32_MIN, 1, 1, true, INT32_MIN, true},
      {"MIN + 1 <= y - 1 after y > MIN: y may be MIN + 1", INT32_MIN + 1, 1, 1, true, INT32_MIN, false},
      {"0 <= y + 1 after y > 0 (a sum, not a difference)", 0, 1, 0, true, 0, false},
      {"MAX <= y - 1 after y > 0: needs y > MAX", INT32_MAX, 1, 1, true, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t y = Unknown(0);
    if (c.checked) {
      // Passing o_chkge(lower, y) proves lower < y.
      ir::Triade* check = Plain(ir::o_chkge, 2);
      Const(check->params[0], c.lower);
      ir::ParVarUse(P(), check->params[1], y);
      Put(0, check);
    }
    ir::Triade* sum = Temp(ir::o_add, 2);
    ir::ParVarUse(P(), sum->params[0], y);
    Const(sum->params[1], c.c);
    sum->params[1]->opFlags = c.flag;
    Put(0, sum);
    ir::Triade* ctx = Here(0);
    Analyse();
    EXPECT_EQ(ProveRelation(P(), K(c.k), Use(sum->res), ir::tc_int, 4, ctx), c.proved);
    ControlGraph::KillTriade(P(), ctx);
  }
}

TEST_F(AnalysisTest, NotNil) {
  P().locals[static_cast<std::size_t>(p0)].typeClass = ir::tc_ref;
  ir::Triade* alloc = Temp(ir::o_new, 1, ir::tc_ref, 4);
  Const(alloc->params[0], 0);
  Put(0, alloc);
  std::int32_t ptr = Unknown(0, ir::tc_ref);
  ir::Triade* branch = Plain(ir::o_ifle, 2);
  Local(branch->params[0], p1);
  Const(branch->params[1], 0);
  Put(0, branch);
  ControlGraph::NewArc(P(), 0, 1, 0, 0);
  ControlGraph::NewArc(P(), 0, 2, 0, 0);
  ir::Triade* load = Temp(ir::o_loadmem, 1);
  ir::ParVarUse(P(), load->params[0], ptr);
  Put(1, load);
  ir::Triade* inside = Here(1);
  ControlGraph::NewArc(P(), 1, 2, 0, 0);
  ir::Triade* after = Put(2, Plain(ir::o_ret, 0));
  Analyse();
  EXPECT_TRUE(ProveNotNil(P(), Use(alloc->res), after));
  EXPECT_TRUE(ProveNotNil(P(), Use(ptr), inside));
  EXPECT_FALSE(ProveNotNil(P(), Use(ptr), after));
  ir::Param* addr = K(0);
  Addr(addr, a, 0);
  EXPECT_TRUE(ProveNotNil(P(), addr, after));
  EXPECT_FALSE(ProveNil(P(), addr, after));
}

TEST_F(AnalysisTest, EqualityBranches) {
  std::int32_t x = Unknown(0);
  auto [branch, equal, differs] = EqualityBranch(x, 7);
  EXPECT_TRUE(ProveEqual(P(), Use(x), K(7), ir::tc_int, 4, equal));
  EXPECT_FALSE(ProveEqual(P(), Use(x), K(7), ir::tc_int, 4, differs));
  EXPECT_TRUE(ProveRelation3(P(), K(7), Use(x), ir::tc_int, 4, differs));
  EXPECT_FALSE(ProveRelation3(P(), Use(x), K(7), ir::tc_int, 4, equal));
}

// The index of the equality tests follows every change of the test's
// operands made through ir: after each change the proofs under a scope
// answer by what the test now compares.
TEST_F(AnalysisTest, TheEqualityIndexFollowsTheOperandsOfTheTests) {
  std::int32_t x = Unknown(0);
  std::int32_t y = Unknown(0);
  auto [branch, equal, differs] = EqualityBranch(x, 7);
  ir::Param* const seven = K(7);
  ir::Param* const eight = K(8);
  struct Step {
    const char* change;
    void (*apply)(ir::Proc& p, ir::Triade* branch, std::int32_t x, std::int32_t y);
    // What the test compares afterwards: x or y with 7 or 8 (-1: nothing).
    std::int32_t var, value;
  } const steps[] = {
      {"as built", [](ir::Proc&, ir::Triade*, std::int32_t, std::int32_t) {}, 0, 7},
      {"the constant refilled",
       [](ir::Proc&, ir::Triade* t, std::int32_t, std::int32_t) { ir::ParConst(t->params[1], Calc::CalcNewInt(8, 4)); },
       0, 8},
      {"the operands exchanged",
       [](ir::Proc& p, ir::Triade* t, std::int32_t, std::int32_t) { ir::SwapParams(p, t->params[0], t->params[1]); }, 0,
       8},
      {"the variable replaced",
       [](ir::Proc& p, ir::Triade* t, std::int32_t, std::int32_t y) {
         ir::UnlinkVarUse(p, t->params[1]);
         ir::ParVarUse(p, t->params[1], y);
       },
       1, 8},
      {"the constant copied in",
       [](ir::Proc& p, ir::Triade* t, std::int32_t, std::int32_t) {
         ir::Param* k = nullptr;
         ir::NewParam(p, k);
         ir::ParConst(k, Calc::CalcNewInt(7, 4));
         ir::CopyParam(p, k, t->params[0], false);
       },
       1, 7},
      {"the variable renumbered", [](ir::Proc& p, ir::Triade*, std::int32_t x,
                                     std::int32_t y) { ir::SwapVars(p, x, y); }, 0, 7},
      {"the use unlinked",
       [](ir::Proc& p, ir::Triade* t, std::int32_t, std::int32_t) { ir::UnlinkVarUse(p, t->params[1]); }, -1, 7},
  };
  EqualityScope scope(P());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply(P(), branch, x, y);
    for (std::int32_t var : {0, 1})
      for (ir::Param* k : {seven, eight}) {
        std::int32_t v = var == 0 ? x : y;
        bool compared = var == step.var && Calc::CalcCompareInt(pcK::sb_equ, k->Value(), step.value, ir::tc_int, 4);
        bool indexed[] = {ProveEqual(P(), Use(v), k, ir::tc_int, 4, equal),
                          ProveRelation3(P(), k, Use(v), ir::tc_int, 4, differs)};
        EXPECT_EQ(indexed[0], compared) << var << " " << step.value;
        EXPECT_EQ(indexed[1], compared) << var << " " << step.value;
        EXPECT_FALSE(ProveEqual(P(), Use(v), k, ir::tc_int, 4, differs));
      }
  }
  // A scope within: its own index, and the outer one made anew after it
  // (the changes meanwhile were told to the inner one alone).
  ir::Param* const nine = K(9);
  {
    EqualityScope inner(P());
    ir::ParConst(branch->params[0], Calc::CalcNewInt(9, 4));
    ir::ParVarUse(P(), branch->params[1], x);
    EXPECT_TRUE(ProveEqual(P(), Use(x), nine, ir::tc_int, 4, equal));
  }
  EXPECT_TRUE(ProveRelation3(P(), Use(x), nine, ir::tc_int, 4, differs));
  EXPECT_FALSE(ProveRelation3(P(), Use(x), seven, ir::tc_int, 4, differs));
}

// The changes of operands told to the scope, as another index over the
// operands reads them: the triads changed since a mark, or "not known"
// when no scope listens or the scope emptied its list (a proof under it
// files the changes) or missed changes (a scope within) since the mark.
TEST_F(AnalysisTest, TheChangesSinceAMarkAreKnownWhileTheScopeKeepsThem) {
  std::int32_t x = Unknown(0);
  std::int32_t y = Unknown(0);
  auto [branch, equal, differs] = EqualityBranch(x, 7);
  ir::Param* const seven = K(7);
  std::vector<ir::Triade*> out;
  EXPECT_FALSE(TriadsChangedSince(P(), MarkOperandChanges(P()), out)) << "no scope";
  EqualityScope scope(P());
  struct Case {
    const char* what;
    void (*between)(ir::Proc& p, ir::Triade* branch, std::int32_t y, ir::Param* seven, ir::Triade* ctx);
    bool known;
    bool branchChanged;
  } const cases[] = {
      {"nothing changed", [](ir::Proc&, ir::Triade*, std::int32_t, ir::Param*, ir::Triade*) {}, true, false},
      {"an operand changed",
       [](ir::Proc& p, ir::Triade* t, std::int32_t y, ir::Param*, ir::Triade*) {
         ir::UnlinkVarUse(p, t->params[0]);
         ir::ParVarUse(p, t->params[0], y);
       },
       true, true},
      {"a proof filed the changes",
       [](ir::Proc& p, ir::Triade* t, std::int32_t, ir::Param* k, ir::Triade* ctx) {
         ir::ParConst(t->params[1], Calc::CalcNewInt(8, 4));
         ProveEqual(p, t->params[0], k, ir::tc_int, 4, ctx);
       },
       false, false},
      {"a scope within took the changes",
       [](ir::Proc& p, ir::Triade* t, std::int32_t, ir::Param*, ir::Triade*) {
         EqualityScope inner(p);
         ir::ParConst(t->params[1], Calc::CalcNewInt(9, 4));
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeMark mark = MarkOperandChanges(P());
    c.between(P(), branch, y, seven, equal);
    out.clear();
    ASSERT_EQ(TriadsChangedSince(P(), mark, out), c.known);
    EXPECT_EQ(std::find(out.begin(), out.end(), branch) != out.end(), c.branchChanged);
  }
  (void)differs;
}

TEST_F(AnalysisTest, RealZeroTakesNoPartInEqualityProofs) {
  std::int32_t f = Unknown(0, ir::tc_float);
  ir::Param* zero = K(0, ir::tc_float, 4);
  ir::Triade* branch = Plain(ir::o_ifeq, 2, ir::tc_float, 4);
  ir::ParVarUse(P(), branch->params[0], f);
  ir::CopyParam(P(), zero, branch->params[1], false);
  Put(0, branch);
  ControlGraph::NewArc(P(), 0, 1, 0, 0);
  ControlGraph::NewArc(P(), 0, 2, 0, 0);
  ir::Triade* equal = Put(1, Plain(ir::o_ret, 0));
  ir::Triade* differs = Put(2, Plain(ir::o_ret, 0));
  Analyse();
  EXPECT_FALSE(ProveEqual(P(), Use(f), zero, ir::tc_float, 4, equal));
  EXPECT_FALSE(ProveRelation3(P(), Use(f), zero, ir::tc_float, 4, differs));
}

TEST_F(AnalysisTest, ConstantRangesAndFiniteness) {
  EXPECT_TRUE(ConstFitsType(ir::tc_int, 1, K(127)));
  EXPECT_FALSE(ConstFitsType(ir::tc_int, 1, K(128)));
  EXPECT_FALSE(ConstFitsType(ir::tc_unsigned, 2, K(-1)));
  EXPECT_TRUE(ConstFitsType(ir::tc_unsigned, 2, K(65535)));
  EXPECT_FALSE(MayBeNonFinite(K(1, ir::tc_float, 8)));
  ir::Param* inf = K(0);
  ir::ParConst(inf, Calc::CalcNewReal(1.0 / 0.0, 8));
  EXPECT_TRUE(MayBeNonFinite(inf));
  EXPECT_TRUE(MayBeNonFinite(K(1)));
}

}  // namespace
}  // namespace triadopt_test
