// The shapes the loop optimiser leaves, on one small loop per behaviour:
//   0: s := 0; i := 0 -> 1;  1: body; i := i + 1; n <= i -> 2, else 1;
//   2: observe(s, ...) and return.
#include <set>

#include "natcomp/triadopt/tests/LowerFixture.h"

namespace lower_test {
namespace {

class LoopOptTest : public LowerTest {
public:
  void Start() {
    a = AddLocal("a", ir::tc_int, 4, -1, ir::lf_param);
    b = AddLocal("b", ir::tc_int, 4, -1, ir::lf_param);
    n = AddLocal("n", ir::tc_int, 4, -1, ir::lf_param);
    s = AddLocal("s", ir::tc_int, 4);
    i = AddLocal("i", ir::tc_int, 4);
    FinishLocals();
    Nodes(3);
    for (std::int32_t l : {s, i}) {
      ir::Triade* zero = Def(ir::o_assign, l, 1);
      Const(zero->params[0], 0);
      Put(0, zero);
    }
    End(0, Plain(ir::o_goto, 0), {1});
  }
  // A triad of the body whose result s takes (s := s + result).
  ir::Triade* Body(ir::Triade* t) {
    Put(1, t);
    ir::Triade* sum = Def(ir::o_add, s, 2);
    Local(sum->params[0], s);
    ir::ParVarUse(P(), sum->params[1], t->res);
    Put(1, sum);
    return t;
  }
  void Finish() {
    ir::Triade* step = Def(ir::o_add, i, 2);
    Local(step->params[0], i);
    Const(step->params[1], 1);
    Put(1, step);
    ir::Triade* test = Plain(ir::o_ifle, 2);
    Local(test->params[0], n);
    Local(test->params[1], i);
    End(1, test, {2, 1});
    ir::Triade* observe = Call(interp::kObserve, 1, false);
    Local(observe->params[1], s);
    Put(2, observe);
    Put(2, Plain(ir::o_ret, 0));
    Lower(kModes[1]);
  }
  bool InLoop(const ir::Triade* t) { return t->node == 1; }
  std::int32_t a = -1, b = -1, n = -1, s = -1, i = -1;
};

// (i, a, b) keeps i and adds a + b made in the pre-header as an int;
// the address sum (r, i, b) puts r + b first, keeping the class ref.
TEST_F(LoopOptTest, InvariantOperandsOfASumMoveIntoANewSum) {
  for (bool variantFirst : {true, false}) {
    SCOPED_TRACE(variantFirst);
    Fresh();
    std::int32_t r = AddLocal("r", ir::tc_ref, 4, -1, ir::lf_param);
    Start();
    ir::Triade* t = Temp(ir::o_add, 3, variantFirst ? ir::tc_int : ir::tc_ref, 4);
    Local(t->params[variantFirst ? 0 : 1], i);
    Local(t->params[variantFirst ? 1 : 0], variantFirst ? a : r);
    Local(t->params[2], b);
    if (variantFirst) {
      Body(t);
    } else {
      Put(1, t);
      ir::Triade* use = Call(interp::kObserve, 1, false);
      ir::ParVarUse(P(), use->params[1], t->res);
      Put(1, use);
    }
    Finish();
    ASSERT_TRUE(InLoop(t));
    ASSERT_EQ(t->params.size(), 2);
    const ir::Param* moved = t->params[variantFirst ? 1 : 0];
    ASSERT_EQ(moved->kind, ir::pk_var);
    ir::Triade* v = P().vars[static_cast<std::size_t>(moved->index)].def;
    EXPECT_EQ(v->node, 0);
    EXPECT_EQ(v->params.size(), 2);
    EXPECT_EQ(v->resClass, variantFirst ? ir::tc_int : ir::tc_ref);
  }
}

TEST_F(LoopOptTest, HoistedComputationsLoseTheirPosition) {
  Start();
  ir::Triade* t = Temp(ir::o_mul, 2);
  t->pos = xiEnv::TPOS(12, 0, 1);
  Local(t->params[0], a);
  Local(t->params[1], b);
  Body(t);
  Finish();
  EXPECT_FALSE(InLoop(t));
  EXPECT_TRUE(t->pos.PosLineIsNull());
}

TEST_F(LoopOptTest, MarkedTriadsStay) {
  Start();
  ir::Triade* t = Temp(ir::o_mul, 2);
  t->flags |= 1ull << 10;
  Local(t->params[0], a);
  Local(t->params[1], b);
  Body(t);
  Finish();
  EXPECT_TRUE(InLoop(t));
}

// a AND b tested against 0 stays by its test; with a second use it moves.
TEST_F(LoopOptTest, AnAndOnlyTestedStaysInTheLoop) {
  for (bool secondUse : {false, true}) {
    SCOPED_TRACE(secondUse);
    Fresh();
    Start();
    ir::Triade* t = Temp(ir::o_and, 2);
    Local(t->params[0], a);
    Local(t->params[1], b);
    Put(1, t);
    if (secondUse) {
      ir::Triade* sum = Def(ir::o_add, s, 2);
      Local(sum->params[0], s);
      ir::ParVarUse(P(), sum->params[1], t->res);
      Put(1, sum);
    }
    // 1: t = 0 -> 3, else 4; 3, 4: -> 5 (the rest of the body).
    std::int32_t yes = ControlGraph::AddNode(P()), no = ControlGraph::AddNode(P()), rest = ControlGraph::AddNode(P());
    ir::Triade* test = Plain(ir::o_ifeq, 2);
    ir::ParVarUse(P(), test->params[0], t->res);
    Const(test->params[1], 0);
    End(1, test, {yes, no});
    ir::Triade* one = Def(ir::o_add, s, 2);
    Local(one->params[0], s);
    Const(one->params[1], 1);
    Put(yes, one);
    End(yes, Plain(ir::o_goto, 0), {rest});
    End(no, Plain(ir::o_goto, 0), {rest});
    ir::Triade* step = Def(ir::o_add, i, 2);
    Local(step->params[0], i);
    Const(step->params[1], 1);
    Put(rest, step);
    ir::Triade* loopTest = Plain(ir::o_ifle, 2);
    Local(loopTest->params[0], n);
    Local(loopTest->params[1], i);
    End(rest, loopTest, {2, 1});
    ir::Triade* observe = Call(interp::kObserve, 1, false);
    Local(observe->params[1], s);
    Put(2, observe);
    Put(2, Plain(ir::o_ret, 0));
    Lower(kModes[1]);
    EXPECT_EQ(t->node == 1, !secondUse);
  }
}

// The same product twice, in either order, becomes one variable; a product
// that may trap, or of floating values, stays a product.
TEST_F(LoopOptTest, ProductsOfTheSameFactorsShareOneVariable) {
  Start();
  auto product = [&](std::int32_t x, std::int32_t y, std::uint64_t flags) {
    ir::Triade* t = Temp(ir::o_mul, 2);
    t->flags |= flags;
    Local(t->params[0], x);
    Local(t->params[1], y);
    return Body(t);
  };
  ir::Triade* ia = product(i, a, 0);
  ir::Triade* ai = product(a, i, 0);
  ir::Triade* trapping = product(i, b, ir::tf_checkOverflow);
  Finish();
  EXPECT_EQ(All(ir::o_mul).size(), 2u);  // a * i0 before the loop and the trapping one
  EXPECT_EQ(trapping->node, 1);
  EXPECT_EQ(ia->node, ir::kNoNode);
  EXPECT_EQ(ai->node, ir::kNoNode);
  // The two sums now add the same variable.
  std::set<std::int32_t> added;
  for (ir::Triade* t : All(ir::o_add))
    if (t->node == 1)
      for (ir::Param* q : t->params)
        if (q->kind == ir::pk_var && P().vars[static_cast<std::size_t>(q->index)].def != nullptr &&
            P().vars[static_cast<std::size_t>(q->index)].def->op == ir::o_fi &&
            P().vars[static_cast<std::size_t>(q->index)].origin == -1)
          added.insert(q->index);
  EXPECT_EQ(added.size(), 1u);
  for (std::int64_t runs : {0, 1, 4}) {
    interp::Input in;
    in.params = {3, 1000000, runs};
    interp::Outcome out = interp::Run(P(), in);
    std::int64_t expected = 0;
    for (std::int64_t k = 0; k < std::max<std::int64_t>(runs, 1); ++k) expected += 2 * k * 3 + k * 1000000;
    EXPECT_EQ(out.log, (std::vector<std::int64_t>{1001, expected})) << runs;
  }
}

// The loop's exit branch already leads to a node of its own: that node is
// the post-header, no arc is split and no second round is made.
TEST_F(LoopOptTest, AnExitWithTheLatchAsOnlyPredecessorIsThePostHeader) {
  Start();
  ir::Triade* t = Temp(ir::o_mul, 2);
  Local(t->params[0], a);
  Local(t->params[1], b);
  Body(t);
  static std::vector<std::string> traces;
  traces.clear();
  ir::SetTraceObserver([](ir::Proc&, char letter, std::string_view label) {
    if (letter == 't') traces.emplace_back(label);
  });
  Finish();
  ir::SetTraceObserver(nullptr);
  EXPECT_EQ(traces, (std::vector<std::string>{"Modify.MakePostHeaders started (t)", "Modify.MakePostHeaders finished (t)"}));
  std::int32_t alive = 0;
  for (std::int32_t k = 0; k < P().nNodes; ++k) alive += N(k).alive ? 1 : 0;
  EXPECT_EQ(alive, 3);
}

}  // namespace
}  // namespace lower_test
