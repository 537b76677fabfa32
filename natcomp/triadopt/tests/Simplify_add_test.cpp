// Additive simplification: each sum is run by the interpreter over the
// edge values of its class before and after the rule (and the whole
// simplifier), with the shape the rule must leave.
#include "natcomp/triadopt/tests/SimplifyFixture.h"

namespace triadopt_test {
namespace {

using ir::tc_float;
using ir::tc_int;
using ir::tc_ref;


class AddTest : public SimplifyTest {
public:
  // ret op(terms) for parameters of the types; the sum's triad.
  ir::Triade* Sum(std::vector<std::pair<std::uint8_t, std::uint8_t>> types, std::vector<Opnd> terms) {
    BeginWith(types);
    std::uint8_t c = types[0].first, s = types[0].second;
    for (Opnd& o : terms)
      if (o.kind == Opnd::kLocal) o.local = X(o.local);
    ir::Triade* t = Op(0, ir::o_add, c, s, terms);
    Ret(0, T(t), c, s);
    Prepare();
    return t;
  }
  std::string Terms() {
    std::string s = Dump();
    std::size_t at = s.find("o_add");
    return at == std::string::npos ? "" : s.substr(at, s.find('\n', at) - at);
  }
};

// The Part's cases: each table row gives the terms, and what the sum
// becomes after the simplifier (a fragment of its dump line, or "" when
// the sum is gone).
TEST_F(AddTest, IntegerSums) {
  struct Row {
    const char* name;
    std::vector<Opnd> terms;
    const char* after;
  };
  const std::vector<Row> rows = {
      {"x + -5 subtracts 5", {L(0), I(-5)}, "v"},
      {"x + MIN stays", {L(0), I(INT32_MIN)}, "#-2147483648"},
      {"-3 + x", {Sub(I(3)), L(0)}, "#-3"},
      {"x + y - x cancels", {L(0), L(1), Sub(L(0))}, ""},
      {"x + 0 drops the zero", {L(0), I(0)}, ""},
      {"3 + x + 4", {I(3), L(0), I(4)}, "#7"},
      {"-a + b swaps", {Sub(L(0)), L(1)}, "-v"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Sum({kInt, kInt}, r.terms);
    Simplify();
    std::string line = Terms();
    if (*r.after == 0) {
      EXPECT_EQ(Count(ir::o_add), 0) << Dump();
    }
    else EXPECT_NE(line.find(r.after), std::string::npos) << Dump();
  }
}

TEST_F(AddTest, SignFormOfConstants) {
  ir::Triade* t = Sum({kInt}, {L(0), I(-5)});
  Rule(t);
  EXPECT_EQ(t->params[1]->opFlags, 1);
  EXPECT_EQ(Calc::CalcToInt64(t->params[1]->Value(), 4), 5);
  t = Sum({kInt}, {L(0), I(INT32_MIN)});
  Rule(t);
  EXPECT_EQ(t->params[1]->opFlags, 0);
}

TEST_F(AddTest, SumMinusSummand) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    Begin({kInt, kInt});
    ir::Triade* inner = Op(0, ir::o_add, tc_int, 4, {L(X(0)), L(X(1))});
    ir::Triade* outer = Op(0, ir::o_add, tc_int, 4, {T(inner), Sub(L(X(which)))});
    ir::Triade* other = Op(0, ir::o_mul, tc_int, 4, {T(inner), T(outer)});
    Ret(0, T(other), tc_int, 4);
    Prepare();
    Rule(outer);
    ir::Triade* mul = other;
    ASSERT_TRUE(mul->params[1]->kind == ir::pk_var);
    EXPECT_EQ(mul->params[1]->index, inner->params[1 - which]->index) << Dump();
  }
}

TEST_F(AddTest, AddressArithmetic) {
  Begin({kInt});
  ir::Triade* a = Op(0, ir::o_add, tc_ref, 4, {Opnd{}, I(8), Sub(I(3))});
  Addr(a->params[0], X(0), 0);
  ir::Triade* load = Op(0, ir::o_loadmem, tc_int, 4, {T(a)});
  Ret(0, T(load), tc_int, 4);
  Prepare();
  Rule(a);
  Rule(a);
  EXPECT_EQ(load->params[0]->kind, ir::pk_addr) << Dump();
  EXPECT_EQ(load->params[0]->offset, 5) << Dump();
}

// The address of v plus 12 minus the address of v plus 4 is the integer 8.
TEST_F(AddTest, DifferenceOfAddressesOfOneLocal) {
  Begin({kInt});
  Prepare();
  ir::Param* a = nullptr;
  ir::Param* b = nullptr;
  ir::NewParam(P(), a);
  ir::NewParam(P(), b);
  Addr(a, X(0), 12);
  Addr(b, X(0), 4);
  b->opFlags = 1;
  ASSERT_TRUE(Optimize::CombineConstPair(P(), a, b, tc_int, 4));
  EXPECT_EQ(P().opt.scratch->kind, ir::pk_intconst);
  EXPECT_EQ(Calc::CalcToInt64(P().opt.scratch->Value(), 4), 8);
  b->index = X(0) + 1;
  EXPECT_FALSE(Optimize::CombineConstPair(P(), a, b, tc_int, 4));
}

// The reference zero is dropped like any other zero term: NIL + i is i,
// not NIL.
TEST_F(AddTest, NilTermIsDroppedNotTheSum) {
  Begin({kInt});
  ir::Triade* a = Op(0, ir::o_add, tc_ref, 4, {Opnd{}, L(X(0))});
  ir::ParZero(a->params[0]);
  Ret(0, T(a), tc_ref, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(Dump().find("o_ret ref4 #0"), std::string::npos) << Dump();
}

// NIL - 4, the header word below a null reference that an access through
// null reads (and faults on), has no reference constant for its value: the
// sum stays, whatever uses it still gets a reference, and it is not forked
// into predecessors (whose copies could not fold either).  In the entry
// node, behind one predecessor and at a join of two.
TEST_F(AddTest, NilPlusConstantStaysAReference) {
  for (int preds = 0; preds <= 2; ++preds)
    for (bool loaded : {false, true}) {
      SCOPED_TRACE(preds * 10 + loaded);
      Begin({kInt, kInt});
      std::int32_t at = 0;
      if (preds > 0) {
        // x0 <= x1 (and, for two, x1 <= x0 + 0 behind it) reach the sum;
        // the other way returns NIL.
        at = NewNode();
        std::int32_t other = NewNode();
        std::int32_t second = preds == 2 ? NewNode() : other;
        Stmt(0, ir::o_ifle, tc_int, 4, {L(X(0)), L(X(1))});
        Arc(0, at);
        Arc(0, second);
        if (preds == 2) {
          Stmt(second, ir::o_ifle, tc_int, 4, {L(X(1)), L(X(0))});
          Arc(second, at);
          Arc(second, other);
        }
        ir::ParZero(Ret(other, Opnd{}, tc_ref, 4)->params[0]);
      }
      ir::Triade* sum = Op(at, ir::o_add, tc_ref, 4, {Opnd{}, Sub(I(4))});
      ir::ParZero(sum->params[0]);
      ir::Triade* use = loaded ? Op(at, ir::o_loadmem, tc_ref, 4, {T(sum)}) : sum;
      Ret(at, T(use), tc_ref, 4);
      Prepare();
      Simplify();  // the verifier finds every operand of its class
      EXPECT_EQ(Count(ir::o_add), 1) << Dump();
    }
}

// NIL + 8 (the address of a field of a null reference, as a monitor on
// null reads it) stays a sum of class ref: no integer constant stands for
// it, and the load through it still traps.  Its node has one predecessor:
// nothing forks into it.
TEST_F(AddTest, NilPlusConstantStaysAReferenceSum) {
  Begin({kInt});
  std::int32_t n = NewNode();
  Goto(0, n);
  ir::Triade* a = Op(n, ir::o_add, tc_ref, 4, {Opnd{}, I(8)});
  ir::ParZero(a->params[0]);
  ir::Triade* load = Op(n, ir::o_loadmem, tc_int, 4, {T(a)});
  Ret(n, T(load), tc_int, 4);
  Prepare();
  EXPECT_FALSE(Optimize::CombineConstPair(P(), a->params[0], a->params[1], tc_ref, 4));
  Simplify();
  EXPECT_NE(Dump().find("o_add ref4"), std::string::npos) << Dump();
}

// NIL + 16 + 8 (an element of a null array, with the null check off):
// the zero gives its first place to no integer term, so the sum keeps a
// reference first.
TEST_F(AddTest, NilFirstOfThreeTermsStays) {
  Begin({kInt});
  ir::Triade* a = Op(0, ir::o_add, tc_ref, 4, {Opnd{}, I(16), I(8)});
  ir::ParZero(a->params[0]);
  Stmt(0, ir::o_storemem, tc_int, 4, {T(a), I(1)});
  Ret(0, I(0), tc_int, 4);
  Prepare();
  Simplify();  // the verifier finds every operand of its class
  EXPECT_NE(Dump().find("o_add ref4 #0:ref4"), std::string::npos) << Dump();
}

TEST_F(AddTest, CommonMultiplier) {
  for (bool subtract : {false, true}) {
    SCOPED_TRACE(subtract);
    Begin({kInt, kInt});
    ir::Triade* a4 = Op(0, ir::o_mul, tc_int, 4, {L(X(0)), I(4)});
    ir::Triade* b4 = Op(0, ir::o_mul, tc_int, 4, {L(X(1)), I(4)});
    ir::Triade* s = Op(0, ir::o_add, tc_int, 4, {T(a4), subtract ? Sub(T(b4)) : T(b4)});
    Ret(0, T(s), tc_int, 4);
    Prepare();
    Simplify();
    EXPECT_EQ(Count(ir::o_mul), 1) << Dump();
  }
}

TEST_F(AddTest, FourEqualTermsBecomeAProduct) {
  Begin({kInt, kInt});
  ir::Triade* s = Op(0, ir::o_add, tc_int, 4, {L(X(0)), L(X(0)), L(X(1)), L(X(0)), L(X(0))});
  Ret(0, T(s), tc_int, 4);
  Prepare();
  Rule(s);
  EXPECT_EQ(Count(ir::o_mul), 1) << Dump();
  Begin({kInt});
  s = Op(0, ir::o_add, tc_int, 4, {Sub(L(X(0))), Sub(L(X(0))), Sub(L(X(0))), Sub(L(X(0)))});
  Ret(0, T(s), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(Count(ir::o_neg), 1) << Dump();
}

TEST_F(AddTest, InnerSumExpandedUnlessSwitchedOff) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off);
    Begin({kInt});
    ir::Triade* inner = Op(0, ir::o_add, tc_int, 4, {L(X(0)), I(1)});
    ir::Triade* outer = Op(0, ir::o_add, tc_int, 4, {T(inner), I(2)});
    ir::Triade* keep = Op(0, ir::o_mul, tc_int, 4, {T(inner), T(outer)});
    Ret(0, T(keep), tc_int, 4);
    Prepare();
    P().opt.noAddUk = off;
    Simplify();
    EXPECT_EQ(Dump().find("#3:int4") != std::string::npos, !off) << Dump();
  }
}

// Floating sums keep Java's results over NaN, the infinities and -0.0.
TEST_F(AddTest, FloatSumsKeepJavaResults) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> type;
    std::vector<Opnd> terms;
    bool keepsAdd;
  };
  const std::vector<Row> rows = {
      {"x - x is NaN for NaN and the infinities", kDouble, {L(0), Sub(L(0))}, true},
      {"x + 0.0 is +0.0 for -0.0", kDouble, {L(0), R(0.0)}, true},
      {"x + -0.0 is x", kDouble, {L(0), R(-0.0)}, false},
      {"x - 0.0 is x", kDouble, {L(0), Sub(R(0.0))}, false},
      {"0.0 + x is +0.0 for -0.0", kDouble, {R(0.0), L(0)}, true},
      {"float x - x", kFloat, {L(0), Sub(L(0))}, true},
      {"finite c - c", kDouble, {R(2.5), Sub(R(2.5)), L(0)}, true},
      {"x + 1.0 + 2.0 keeps its order", kDouble, {L(0), R(1.0), R(2.0)}, true},
      {"1.0 + 2.0 + x folds the first pair", kDouble, {R(1.0), R(2.0), L(0)}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Sum({r.type}, r.terms);
    Simplify();
    EXPECT_EQ(Count(ir::o_add) != 0, r.keepsAdd) << Dump();
  }
}

// (x + 1.0) + 2.0 is not x + 3.0: for x = 2^53 the two differ.
TEST_F(AddTest, NestedFloatSumsAreNotReassociated) {
  for (auto type : {kDouble, kFloat}) {
    Begin({type});
    ir::Triade* inner = Op(0, ir::o_add, tc_float, type.second, {L(X(0)), R(1.0, type.second)});
    ir::Triade* outer = Op(0, ir::o_add, tc_float, type.second, {T(inner), R(2.0, type.second)});
    Ret(0, T(outer), tc_float, type.second);
    Prepare();
    Simplify();
    EXPECT_EQ(Count(ir::o_add), 2) << Dump();
  }
}

TEST_F(AddTest, ForkIntoPredecessorsUnlessSwitchedOff) {
  for (bool off : {false, true}) {
    SCOPED_TRACE(off);
    Begin({kInt, kInt});
    std::int32_t a = NewNode(), b = NewNode(), j = NewNode();
    Stmt(0, ir::o_ifle, tc_int, 4, {L(X(0)), L(X(1))});
    Arc(0, a);
    Arc(0, b);
    Set(a, X(1), I(0));
    Goto(a, j);
    Goto(b, j);
    ir::Triade* s = Op(j, ir::o_add, tc_int, 4, {L(X(1)), I(7)});
    ir::Triade* m = Op(j, ir::o_mul, tc_int, 4, {T(s), L(X(0))});
    Ret(j, T(m), tc_int, 4);
    Prepare();
    P().opt.noFork = off;
    Simplify();
    bool addInJoin = false;
    for (ir::Triade* x = N(j).first; x != nullptr; x = x->next) addInJoin = addInJoin || x->op == ir::o_add;
    EXPECT_EQ(addInJoin, off) << Dump();
  }
}

}  // namespace
}  // namespace triadopt_test
