// The shapes that the lowering of counted loops and multi-way branches, the
// unrolling and InsertNodes make, on small graphs built for one behaviour
// each (what they compute is checked against Java by the row tests).
#include <set>

#include "natcomp/codegen/opCode.h"
#include "natcomp/triadopt/tests/LowerFixture.h"

namespace lower_test {
namespace {

constexpr std::uint64_t kNoDefault = 1ull << 4;
constexpr std::uint64_t kDoNotFold = 1ull << 21;
constexpr std::uint64_t kUnsigned = 1ull << 30;
constexpr std::uint64_t kStartNotNegative = 1ull << 12;

class CaseTest : public LowerTest {
public:
  // 0: o_case(x, ranges) -> targets (1 .. n), then the default unless
  // `complete` (flag 4 and no default successor); k: return k - 1.
  void Build(const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges, bool complete = false) {
    Fresh();
    x = AddLocal("x", ir::tc_int, 4, -1, ir::lf_param);
    FinishLocals();
    const auto n = static_cast<std::int32_t>(ranges.size());
    Nodes(n + 2);
    ir::Triade* q = Plain(ir::o_case, 2 * n + 1);
    if (complete) q->flags |= kNoDefault;
    Local(q->params[0], x);
    for (std::int32_t k = 0; k < n; ++k) {
      Const(q->params[2 * k + 1], ranges[static_cast<std::size_t>(k)].first);
      Const(q->params[2 * k + 2], ranges[static_cast<std::size_t>(k)].second);
      ControlGraph::NewArc(P(), 0, k + 1, 1, 0);
      Ret(k + 1, k);
    }
    if (!complete) ControlGraph::NewArc(P(), 0, n + 1, 1, 0);
    Ret(n + 1, -1);
    Put(0, q);
    Lower(kModes[3]);
  }
  // The comparisons made (o_ifle and o_ifeq), each with its flags.
  std::vector<ir::Triade*> Compares() {
    std::vector<ir::Triade*> out = All(ir::o_ifle);
    for (ir::Triade* t : All(ir::o_ifeq)) out.push_back(t);
    return out;
  }
  std::int32_t Unsigned() {
    std::int32_t k = 0;
    for (ir::Triade* t : All(ir::o_ifle)) k += (t->flags & kUnsigned) != 0 ? 1 : 0;
    return k;
  }
  // Whether successor k of node n leads to the default target (the node
  // that returns -1), through nodes that only hold a goto.
  bool ToDefault(std::int32_t n, std::int32_t k) {
    std::int32_t m = N(n).succs[static_cast<std::size_t>(k)];
    while (N(m).first->op == ir::o_goto) m = N(m).succs[0];
    const ir::Triade* t = N(m).first;
    return t->op == ir::o_ret && Calc::CalcToInt64(t->params[0]->Value(), 4) == -1;
  }
  std::int32_t x = -1;
};

TEST_F(CaseTest, OnlyADefaultBecomesAGoto) {
  Build({});
  EXPECT_EQ(Count(ir::o_case), 0);
  EXPECT_EQ(Compares().size(), 0u);
  EXPECT_EQ(N(0).last->op, ir::o_goto);
}

TEST_F(CaseTest, ManyLabelsOverASpanOf5000AreOneTableBehindBothChecks) {
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  for (std::int32_t k = 0; k < 128; ++k) ranges.emplace_back(39 * k, 39 * k);
  ranges.emplace_back(5000, 5000);
  Build(ranges);
  ASSERT_EQ(Count(ir::o_case), 1);
  ir::Triade* table = All(ir::o_case)[0];
  EXPECT_EQ(table->params.size(), 2 * 129 + 1);
  // The holes lead to the default, the table's last successor.
  EXPECT_EQ(N(table->node).nSucc, 130);
  EXPECT_TRUE(ToDefault(table->node, 129));
  // One unsigned comparison checks both bounds.
  EXPECT_EQ(Compares().size(), 1u);
  EXPECT_EQ(Unsigned(), 1);
  for (ir::Triade* t : Compares()) EXPECT_EQ(t->flags & kDoNotFold, 0u);
}

TEST_F(CaseTest, ManyLabelsOverAWiderSpanAreGroupedWithoutFolding) {
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  for (std::int32_t k = 0; k < 128; ++k) ranges.emplace_back(39 * k, 39 * k);
  ranges.emplace_back(5001, 5001);
  Build(ranges);
  EXPECT_GT(Compares().size(), 10u);
  for (ir::Triade* t : Compares()) EXPECT_NE(t->flags & kDoNotFold, 0u) << ir::opNames[t->op];
}

// Labels 1, 2, 3 and 1000, 1001: two groups split after 3, nearest to the
// middle 500; the low side checks only its low bound (the split gave the
// high one), the high side both (3 and 1000 are not adjacent).
TEST_F(CaseTest, TwoGroupsSplitNearestTheMiddle) {
  Build({{1, 1}, {2, 2}, {3, 3}, {1000, 1000}, {1001, 1001}});
  ir::Triade* root = N(0).last;
  ASSERT_EQ(root->op, ir::o_ifle);
  EXPECT_EQ(root->params[0]->kind, ir::pk_var);
  EXPECT_EQ(Calc::CalcToInt64(root->params[1]->Value(), 4), 3);
  ASSERT_EQ(Count(ir::o_case), 1);
  EXPECT_EQ(All(ir::o_case)[0]->params.size(), 7);
  EXPECT_EQ(N(All(ir::o_case)[0]->node).nSucc, 3);  // no holes: no default successor
  // Root, the low check of group 1, the unsigned check of group 2 and its
  // two-way branch.
  EXPECT_EQ(Compares().size(), 4u);
  EXPECT_EQ(Unsigned(), 1);
}

// Ranges -5..0 and 1..1000 are too sparse for one group but adjacent: the
// split before 1 establishes the bound between them, so neither side
// checks it again.
TEST_F(CaseTest, AdjacentGroupsNeedNoCheckOnTheSharedSide) {
  Build({{-5, 0}, {1, 1000}});
  EXPECT_EQ(All(ir::o_ifle).size(), 3u);  // root, -5 <= x, x <= 1000
  EXPECT_EQ(Count(ir::o_ifeq), 0);
  EXPECT_EQ(Unsigned(), 0);
}

TEST_F(CaseTest, OneValueBehindAChecksIsAnEqualityAndOneRangeAnUnsignedCheck) {
  Build({{42, 42}});
  ASSERT_EQ(Count(ir::o_ifeq), 1);
  EXPECT_EQ(Count(ir::o_ifle), 0);
  EXPECT_EQ(N(0).nSucc, 2);
  EXPECT_TRUE(ToDefault(0, 1));
  Build({{10, 20}});
  EXPECT_EQ(Count(ir::o_ifeq), 0);
  ASSERT_EQ(Unsigned(), 1);
  EXPECT_EQ(Count(ir::o_ifle), 1);
  ir::Triade* check = All(ir::o_ifle)[0];
  EXPECT_EQ(Calc::CalcToInt64(check->params[1]->Value(), 4), 10);
}

TEST_F(CaseTest, HolesGiveTheTableTheDefaultAsLastSuccessor) {
  for (bool holes : {true, false}) {
    SCOPED_TRACE(holes);
    if (holes) Build({{1, 1}, {3, 3}, {5, 5}, {7, 7}});
    else Build({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    ASSERT_EQ(Count(ir::o_case), 1);
    ir::Triade* table = All(ir::o_case)[0];
    EXPECT_EQ(N(table->node).nSucc, holes ? 5 : 4);
    if (holes) {
      EXPECT_TRUE(ToDefault(table->node, 4));
    }
  }
}

TEST_F(CaseTest, ACompleteCaseNeverChecksBounds) {
  Build({{0, 0}, {1, 1}, {2, 2}, {100, 200}, {5000, 5000}}, true);
  EXPECT_EQ(Count(ir::o_ifeq), 0);
  EXPECT_EQ(Unsigned(), 0);
  for (ir::Triade* t : All(ir::o_case)) EXPECT_NE(t->flags & kNoDefault, 0u);
  for (std::int64_t v : {0, 1, 2, 100, 150, 200, 5000}) {
    interp::Input in;
    in.params = {v};
    interp::Outcome out = interp::Run(P(), in);
    EXPECT_EQ(out.kind, "ret") << v;
  }
}

// ---------------------------------------------------------------------------
// Counted loops

class ForTest : public LowerTest {
public:
  // 0: [i := start] o_for(start, limit, step) -> 1 [, 2]; 1: o_forend -> 1, 2;
  // 2: return.  With `body` the loop also adds i * 3 to s.
  void Build(std::int32_t start, std::int32_t limit, std::int32_t step, bool twoWay = true,
             std::uint64_t forFlags = 0) {
    Fresh();
    a = AddLocal("a", ir::tc_int, 4, -1, ir::lf_param);
    b = AddLocal("b", ir::tc_int, 4, -1, ir::lf_param);
    i = AddLocal("i", ir::tc_int, 4);
    s = AddLocal("s", ir::tc_int, 4);
    FinishLocals();
    Nodes(3);
    ir::Triade* zero = Def(ir::o_assign, s, 1);
    Const(zero->params[0], 0);
    Put(0, zero);
    auto bound = [&](ir::Param* q, std::int32_t v, std::int32_t param) {
      if (v == kParam) Local(q, param);
      else Const(q, v);
    };
    ir::Triade* f = Def(ir::o_for, i, 3);
    bound(f->params[0], start, a);
    bound(f->params[1], limit, b);
    Const(f->params[2], step);
    f->flags |= forFlags;
    End(0, f, twoWay ? std::initializer_list<std::int32_t>{1, 2} : std::initializer_list<std::int32_t>{1});
    ir::Triade* product = Temp(ir::o_mul, 2);
    Local(product->params[0], i);
    Const(product->params[1], 3);
    Put(1, product);
    ir::Triade* sum = Def(ir::o_add, s, 2);
    Local(sum->params[0], s);
    ir::ParVarUse(P(), sum->params[1], product->res);
    Put(1, sum);
    ir::Triade* fe = Def(ir::o_forend, i, 3);
    Local(fe->params[0], i);
    bound(fe->params[1], limit, b);
    Const(fe->params[2], step);
    End(1, fe, {1, 2});
    ir::Triade* ret = Plain(ir::o_ret, 1);
    Local(ret->params[0], s);
    Put(2, ret);
  }
  static constexpr std::int32_t kParam = 0x7EADBEEF;
  std::int32_t a = -1, b = -1, i = -1, s = -1;
};

TEST_F(ForTest, AOneWayForGetsAGotoInsteadOfAnEntryTest) {
  Build(0, 10, 1, false);
  Lower(kModes[3]);
  EXPECT_EQ(N(0).last->op, ir::o_goto);
  interp::Input in;
  EXPECT_EQ(interp::Run(P(), in).value, 3u * 55);
}

TEST_F(ForTest, TheCounterOfAStepOfOneNeedsNoDivision) {
  for (std::int32_t step : {1, 3, -1, -4}) {
    SCOPED_TRACE(step);
    Build(kParam, kParam, step);
    Lower(kModes[1], false);
    EXPECT_EQ(Count(ir::o_div), step == 1 || step == -1 ? 0 : 1);
    EXPECT_EQ(Count(ir::o_conv), 2);
  }
}

// Counting up to a limit that may lie within a step of the maximum: the
// stepped value is compared unsigned when the start is not negative
// (proved, or flag 12 of the unroller); otherwise the counter is used.
TEST_F(ForTest, AnUnprovedLimitTakesThePlainFormOnlyFromANonNegativeStart) {
  const struct {
    std::int32_t start;
    std::uint64_t flags;
    bool plain;
  } cases[] = {{0, 0, true}, {5, 0, true}, {kParam, kStartNotNegative, true}, {kParam, 0, false}, {-1, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    Build(c.start, kParam, 2, true, c.flags);
    // The body's i * 3 would take the counter anyway: under NOOPTIMIZE the
    // linear uses do not count.
    Lower(kModes[3]);
    EXPECT_EQ(Count(ir::o_div), c.plain ? 0 : 1);
    std::int32_t unsignedExits = 0;
    for (ir::Triade* t : All(ir::o_ifle)) unsignedExits += (t->flags & kUnsigned) != 0 ? 1 : 0;
    EXPECT_EQ(unsignedExits, c.plain ? 1 : 0);
  }
}

TEST_F(ForTest, ALoopWhoseVariableOnlyFeedsReducibleProductsCountsDown) {
  Build(0, 100, 1);
  Lower(kModes[1], false);
  EXPECT_EQ(All(ir::o_fi).size() >= 1 && All(ir::o_fi)[0]->resClass == ir::tc_unsigned, true);
  Build(0, 100, 1);
  Lower(kModes[3]);
  for (ir::Triade* fi : All(ir::o_fi)) EXPECT_NE(fi->resClass, ir::tc_unsigned);
}

// ---------------------------------------------------------------------------
// Unrolling

class UnrollTest : public ForTest {
public:
  // Unrolls the loop that Build made; whether it was doubled.
  bool Unrolled() {
    ControlGraph::KillUnreachableNodes(P(), false);
    std::int32_t before = Count(ir::o_mul);
    Modify::UnrollFors(P());
    Verify("UnrollFors");
    return Count(ir::o_mul) == 3 * before;
  }
  // body triads more in the loop node (before the o_forend).
  void Grow(std::int32_t body) {
    for (std::int32_t k = 0; k < body; ++k) {
      ir::Triade* t = Def(ir::o_add, s, 2);
      Local(t->params[0], s);
      Const(t->params[1], 1);
      ControlGraph::InsertTriadeBefore(P(), t, N(1).last);
    }
  }
};

TEST_F(UnrollTest, OnlySmallLoopsWithAUnitStepAreUnrolled) {
  Build(0, 10, 2);
  EXPECT_FALSE(Unrolled());
  Build(0, 10, 1);
  EXPECT_TRUE(Unrolled());
  // 2 triads in the body, 97 more: 99; one more: 100.
  Build(0, 10, -1);
  Grow(97);
  EXPECT_TRUE(Unrolled());
  Build(0, 10, 1);
  Grow(98);
  EXPECT_FALSE(Unrolled());
  Build(0, 10, 1);
  ir::Triade* call = Call(interp::kObserve, 0, false);
  ControlGraph::InsertTriadeBefore(P(), call, N(1).last);
  EXPECT_FALSE(Unrolled());
  // A temporary of the body used after the loop (which the loop's node
  // dominates when its FOR has no exit arc).
  Build(0, 10, 1, false);
  ir::Triade* use = Temp(ir::o_add, 2);
  ir::ParVarUse(P(), use->params[0], N(1).first->res);
  Const(use->params[1], 0);
  ControlGraph::InsertTriadeBefore(P(), use, N(2).last);
  EXPECT_FALSE(Unrolled());
  // A handler could read the counter's local after a trap in the copy.
  Build(0, 10, 1);
  N(2).handlerEntry = true;
  EXPECT_FALSE(Unrolled());
  // A loop marked to stay rolled (the checked copy of a versioned loop).
  Build(0, 10, 1);
  N(1).last->flags |= opCode::tf_keepRolled;
  EXPECT_FALSE(Unrolled());
}

TEST_F(UnrollTest, TheNewForCarriesFlag12OnlyForANonNegativeConstantStart) {
  for (std::int32_t start : {0, 7, -3, kParam}) {
    SCOPED_TRACE(start);
    Build(start, 10, 1);
    ASSERT_TRUE(Unrolled());
    ASSERT_EQ(All(ir::o_for).size(), 1u);
    ir::Triade* f = All(ir::o_for)[0];
    EXPECT_EQ((f->flags & kStartNotNegative) != 0, start == 0 || start == 7);
    EXPECT_EQ(Calc::CalcToInt64(f->params[2]->Value(), 4), 2);
    EXPECT_EQ(Calc::CalcToInt64(All(ir::o_forend)[0]->params[2]->Value(), 4), 2);
  }
}

TEST_F(UnrollTest, AOneWayForNodeKeepsOnlyTheStartAndAGoto) {
  Build(0, 10, 1, false);
  ASSERT_TRUE(Unrolled());
  EXPECT_EQ(N(0).last->op, ir::o_goto);
  EXPECT_EQ(N(0).last->prev->op, ir::o_assign);
  EXPECT_EQ(N(0).last->prev->res, i);
}

TEST_F(UnrollTest, UnrolledLoopsRunEveryTripCount) {
  for (std::int32_t trips : {0, 1, 2, 3, 4, 7}) {
    SCOPED_TRACE(trips);
    Build(kParam, kParam, 1);
    Lower(kModes[0]);
    interp::Input in;
    in.params = {5, 5 + trips - 1};
    std::int64_t expected = 0;
    for (std::int32_t k = 5; k < 5 + trips; ++k) expected += 3 * k;
    EXPECT_EQ(static_cast<std::int64_t>(interp::Run(P(), in).value), expected);
  }
}

// ---------------------------------------------------------------------------
// InsertNodes

TEST_F(LowerTest, InsertNodesSplitsOnlyArcsFromBranchesIntoMerges) {
  FinishLocals();
  // 0 -> 1, 2; 1 -> 2; 2 (with a fi) returns.
  Nodes(3);
  ir::Triade* branch = Plain(ir::o_ifeq, 2);
  Const(branch->params[0], 0);
  Const(branch->params[1], 1);
  End(0, branch, {1, 2});
  ir::Triade* go = Plain(ir::o_goto, 0);
  End(1, go, {2});
  ir::Triade* fi = Temp(ir::o_fi, 2);
  Const(fi->params[0], 1);
  Const(fi->params[1], 2);
  Put(2, fi);
  Put(2, Plain(ir::o_ret, 0));
  Modify::InsertNodes(P());
  Verify("InsertNodes");
  // The arc 0 -> 2 got a node; 0 -> 1 (no fi) and 1 -> 2 (one successor) none.
  EXPECT_EQ(P().nNodes, 4);
  EXPECT_EQ(N(0).succs[0], 1);
  EXPECT_EQ(N(0).succs[1], 3);
  EXPECT_EQ(N(3).succs[0], 2);
  EXPECT_EQ(N(1).succs[0], 2);
}

}  // namespace
}  // namespace lower_test

namespace lower_test {
namespace {

// FOR i := MAX - 10 TO MAX BY 3 runs 4 times: the stepped value passes the
// signed maximum after the last iteration, and the plain form (its start
// is known not to be negative) compares it with the limit unsigned; the
// counted form counts 4 down.
TEST_F(ForTest, AStepPastTheSignedMaximumEndsTheLoop) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  for (const Mode& mode : {kModes[3], kModes[1]}) {
    SCOPED_TRACE(mode.name);
    Build(kMax - 10, kParam, 3);
    Lower(mode);
    interp::Input in;
    in.params = {0, kMax};
    interp::Outcome out = interp::Run(P(), in);
    std::uint32_t expected = 0;
    for (std::int64_t k = kMax - 10; k <= kMax; k += 3) expected += static_cast<std::uint32_t>(3 * k);
    EXPECT_EQ(out.kind, "ret") << out.Text();
    EXPECT_EQ(static_cast<std::uint32_t>(out.value), expected);
  }
}

}  // namespace
}  // namespace lower_test
