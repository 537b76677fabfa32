// Comparison simplification: branches, selects, case and bit tests over
// the edge values of their operands.
#include "natcomp/triadopt/tests/SimplifyFixture.h"

namespace triadopt_test {
namespace {

using ir::tc_float;
using ir::tc_int;
using ir::tc_unsigned;


class CmpTest : public SimplifyTest {
public:
  // Node 0 computes `pre` and branches with op(a, b) of the class; the
  // first successor returns 10, the second 20.
  ir::Triade* Branch(std::vector<std::pair<std::uint8_t, std::uint8_t>> types, std::uint8_t op, std::uint8_t cls,
                     std::uint8_t size, const std::function<std::vector<Opnd>(CmpTest&)>& operands) {
    BeginWith(types);
    std::vector<Opnd> ops = operands(*this);
    ir::Triade* t = Stmt(0, op, cls, size, ops);
    std::int32_t yes = NewNode(), no = NewNode();
    Arc(0, yes);
    Arc(0, no);
    Ret(yes, I(10), tc_int, 4);
    Ret(no, I(20), tc_int, 4);
    Prepare();
    return t;
  }
  bool Decided() { return Count(ir::o_ifeq) + Count(ir::o_ifle) + Count(ir::o_case) + Count(ir::o_ifbit) == 0; }
};

TEST_F(CmpTest, LessOrEqualWithOne) {
  // 1 <= x becomes NOT (x <= 0) for int, NOT (x = 0) for unsg.
  for (auto type : {kInt, kUns}) {
    ir::Triade* t = Branch({type}, ir::o_ifle, type.first, 4, [&](CmpTest& f) {
      return std::vector<Opnd>{I(1, 4, type.first), L(f.X(0))};
    });
    Rule(t);
    EXPECT_EQ(t->op, type.first == tc_int ? ir::o_ifle : ir::o_ifeq);
    EXPECT_EQ(t->params[0]->kind, ir::pk_var);
  }
}

TEST_F(CmpTest, WidenedIntToFloatAgainstConstants) {
  struct Row {
    const char* name;
    std::uint8_t intSize, floatSize;
    double k;
    bool decided, narrowed;
  };
  const std::vector<Row> rows = {
      {"(double) i == 2.5 never holds", 4, 8, 2.5, true, false},
      {"(double) i == 3.0 is i == 3", 4, 8, 3.0, false, true},
      {"(float) i == 16777216f is not narrowed", 4, 4, 16777216.0, false, false},
      {"(float) s == 3f is s == 3", 2, 4, 3.0, false, true},
      {"(double) i == NaN never holds", 4, 8, std::nan(""), true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ir::Triade* conv = nullptr;
    ir::Triade* t = Branch({{tc_int, r.intSize}}, ir::o_ifeq, tc_float, r.floatSize, [&](CmpTest& f) {
      conv = f.Op(0, ir::o_conv, tc_float, r.floatSize, {L(f.X(0))}, tc_int, r.intSize);
      return std::vector<Opnd>{T(conv), R(r.k, r.floatSize)};
    });
    Rule(t);
    EXPECT_EQ(Decided(), r.decided) << Dump();
    if (!r.decided) {
      EXPECT_EQ(t->opClass == tc_int, r.narrowed) << Dump();
    }
  }
}

TEST_F(CmpTest, EqualityWithASum) {
  // x + 5 = 12 becomes x = 7 and the addition goes.
  ir::Triade* t = Branch({kInt}, ir::o_ifeq, tc_int, 4, [](CmpTest& f) {
    ir::Triade* s = f.Op(0, ir::o_add, tc_int, 4, {L(f.X(0)), I(5)});
    return std::vector<Opnd>{T(s), I(12)};
  });
  Rule(t);
  EXPECT_EQ(Count(ir::o_add), 0) << Dump();
  EXPECT_NE(Dump().find("#7:int4"), std::string::npos) << Dump();
  // For floats rounding breaks it: x + 1.0 = 2^53 holds for x = 2^53.
  t = Branch({kDouble}, ir::o_ifeq, tc_float, 8, [](CmpTest& f) {
    ir::Triade* s = f.Op(0, ir::o_add, tc_float, 8, {L(f.X(0)), R(1.0)});
    return std::vector<Opnd>{T(s), R(9007199254740992.0)};
  });
  Rule(t);
  Simplify();
  EXPECT_EQ(Count(ir::o_add), 1) << Dump();
}

// A loop counted down: c := c - 1 and a branch on c = 0.  The difference
// feeds the loop's phi as well as the test, so the test stays on it: on
// the phi (phi = 1) it would hold the counter before and after the step
// at once.  Without the phi's use the constant moves over as before.
TEST_F(CmpTest, DownCounterTestStaysOnTheStep) {
  Begin({kUns, kUns});
  std::int32_t h = NewNode(), exit = NewNode();
  ir::Triade* low = Op(0, ir::o_and, tc_unsigned, 4, {L(X(0)), U(7)});
  Set(0, X(1), T(Op(0, ir::o_add, tc_unsigned, 4, {T(low), U(1)})));
  Goto(0, h);
  Set(h, X(0), T(Op(h, ir::o_add, tc_unsigned, 4, {L(X(0)), U(3)})));
  Set(h, X(1), T(Op(h, ir::o_add, tc_unsigned, 4, {L(X(1)), Sub(U(1))})));
  ir::Triade* t = Stmt(h, ir::o_ifeq, tc_unsigned, 4, {L(X(1)), U(0)});
  Arc(h, exit);
  Arc(h, h);
  Ret(exit, L(X(0)), tc_unsigned, 4);
  Prepare();
  Simplify();
  ASSERT_EQ(Count(ir::o_ifeq), 1) << Dump();
  ASSERT_EQ(t->op, ir::o_ifeq) << Dump();
  ASSERT_EQ(t->params[0]->kind, ir::pk_var) << Dump();
  ir::Triade* d = P().vars[static_cast<std::size_t>(t->params[0]->index)].def;
  ASSERT_NE(d, nullptr) << Dump();
  EXPECT_EQ(d->op, ir::o_add) << Dump();
  EXPECT_TRUE(t->params[1]->kind == ir::pk_intconst && t->params[1]->Value()->is_zero()) << Dump();
}

TEST_F(CmpTest, BranchOnAPhiOfConstants) {
  for (std::int64_t k : {3, 2}) {
    SCOPED_TRACE(k);
    Begin({kInt, kInt});
    std::int32_t a = NewNode(), b = NewNode(), j = NewNode(), yes = NewNode(), no = NewNode();
    Stmt(0, ir::o_ifle, tc_int, 4, {L(X(0)), L(X(1))});
    Arc(0, a);
    Arc(0, b);
    Set(a, X(1), I(1));
    Goto(a, j);
    Set(b, X(1), I(2));
    Goto(b, j);
    Stmt(j, ir::o_ifeq, tc_int, 4, {L(X(1)), I(k)});
    Arc(j, yes);
    Arc(j, no);
    Ret(yes, I(10), tc_int, 4);
    Ret(no, I(20), tc_int, 4);
    Prepare();
    Simplify();
    EXPECT_EQ(Count(ir::o_ifeq), 0) << Dump();
  }
}

TEST_F(CmpTest, CaseProvedIntoOneRange) {
  Begin({kInt});
  std::int32_t in = NewNode(), out = NewNode();
  Stmt(0, ir::o_ifle, tc_int, 4, {L(X(0)), I(12)});
  Arc(0, in);
  Arc(0, out);
  Stmt(in, ir::o_ifle, tc_int, 4, {I(11), L(X(0))});
  std::int32_t c = NewNode(), dflt = NewNode();
  Arc(in, c);
  Arc(in, out);
  ir::Triade* sw = Stmt(c, ir::o_case, tc_int, 4, {L(X(0)), I(1), I(5), I(11), I(12), I(20), I(30)});
  std::int32_t r0 = NewNode(), r1 = NewNode(), r2 = NewNode();
  Arc(c, r0);
  Arc(c, r1);
  Arc(c, r2);
  Arc(c, dflt);
  Ret(r0, I(1), tc_int, 4);
  Ret(r1, I(2), tc_int, 4);
  Ret(r2, I(3), tc_int, 4);
  Ret(dflt, I(4), tc_int, 4);
  Ret(out, I(5), tc_int, 4);
  Prepare();
  Rule(sw);
  EXPECT_EQ(Count(ir::o_case), 0) << Dump();
}

TEST_F(CmpTest, BitTests) {
  // o_ifbit of bit 3 of 8: first successor; of bit 40 of a 4-byte value: a
  // trap with code 1; of bit 2 of x: an AND and a test for zero.
  ir::Triade* t = Branch({kInt}, ir::o_ifbit, tc_int, 4, [](CmpTest&) { return std::vector<Opnd>{I(3), I(8)}; });
  Rule(t);
  EXPECT_TRUE(Decided());
  EXPECT_EQ(Count(ir::o_ret), 1) << Dump();
  t = Branch({kInt}, ir::o_ifbit, tc_int, 4, [](CmpTest& f) { return std::vector<Opnd>{I(40), L(f.X(0))}; });
  Rule(t);
  EXPECT_EQ(Count(ir::o_trap), 1) << Dump();
  t = Branch({kInt}, ir::o_ifbit, tc_int, 4, [](CmpTest& f) { return std::vector<Opnd>{I(2), L(f.X(0))}; });
  Rule(t);
  EXPECT_EQ(Count(ir::o_and), 1) << Dump();
  // o_iftest of 5 and 7: first successor; of 8 and 7: second.
  for (auto [a, b, ret] : {std::tuple{5, 7, 10}, std::tuple{8, 7, 20}}) {
    t = Branch({kInt}, ir::o_iftest, tc_int, 4, [&](CmpTest&) { return std::vector<Opnd>{I(a), I(b)}; });
    Rule(t);
    EXPECT_NE(Dump().find("#" + std::to_string(ret) + ":int4"), std::string::npos) << Dump();
  }
}

TEST_F(CmpTest, SelectsOfProvedConditions) {
  Begin({kInt});
  ir::Triade* s = Op(0, ir::o_seleq, tc_int, 4, {L(X(0)), L(X(0)), I(1), I(0)});
  Ret(0, T(s), tc_int, 4);
  Prepare();
  Rule(s);
  EXPECT_EQ(Count(ir::o_seleq), 0) << Dump();
  EXPECT_NE(Dump().find("o_ret int4 #1:int4"), std::string::npos) << Dump();
}

TEST_F(CmpTest, BranchOnASelect) {
  // (x = 5 ? 1 : 0) = 1 is x = 5; = 0 the same with the arms exchanged;
  // = 7 never holds.
  // With both alternatives 1, (x = 5 ? 1 : 1) = 1 always holds.
  for (auto [k, y] : {std::pair{1, 0}, std::pair{0, 0}, std::pair{7, 0}, std::pair{1, 1}}) {
    SCOPED_TRACE(std::to_string(k) + " " + std::to_string(y));
    ir::Triade* t = Branch({kInt}, ir::o_ifeq, tc_int, 4, [&](CmpTest& f) {
      ir::Triade* s = f.Op(0, ir::o_seleq, tc_int, 4, {L(f.X(0)), I(5), I(1), I(y)});
      return std::vector<Opnd>{T(s), I(k)};
    });
    (void)t;
    Simplify();
    EXPECT_EQ(Count(ir::o_seleq), 0) << Dump();
  }
}

TEST_F(CmpTest, UnsignedLessOrEqualKeepsItsReading) {
  // With the unsigned mark, x <= 5 for x = -1 is false: the signed proof
  // of x <= 5 (after x <= 3) does not decide it.
  Begin({kInt});
  std::int32_t in = NewNode(), out = NewNode(), yes = NewNode(), no = NewNode();
  Stmt(0, ir::o_ifle, tc_int, 4, {L(X(0)), I(3)});
  Arc(0, in);
  Arc(0, out);
  ir::Triade* t = Stmt(in, ir::o_ifle, tc_int, 4, {L(X(0)), I(5)});
  t->flags |= 1ull << 30;
  Arc(in, yes);
  Arc(in, no);
  Ret(yes, I(10), tc_int, 4);
  Ret(no, I(20), tc_int, 4);
  Ret(out, I(30), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(Count(ir::o_ifle), 2) << Dump();
}

}  // namespace
}  // namespace triadopt_test
