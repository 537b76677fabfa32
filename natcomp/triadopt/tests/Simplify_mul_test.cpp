// Multiplicative simplification over the edge values of each class:
// products, quotients and remainders before and after the rules.
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/triadopt/tests/SimplifyFixture.h"

namespace triadopt_test {
namespace {

using ir::tc_float;
using ir::tc_int;
using ir::tc_unsigned;


class MulTest : public SimplifyTest {
public:
  // ret op(operands) of the class and size of the first parameter.
  ir::Triade* Expr(std::vector<std::pair<std::uint8_t, std::uint8_t>> types, std::uint8_t op, std::vector<Opnd> ops,
                   std::uint64_t flags = 0) {
    BeginWith(types);
    std::uint8_t c = types[0].first, s = types[0].second;
    for (Opnd& o : ops)
      if (o.kind == Opnd::kLocal) o.local = X(o.local);
    ir::Triade* t = Op(0, op, c, s, ops);
    t->flags |= flags;
    Ret(0, T(t), c, s);
    Prepare();
    return t;
  }
};

TEST_F(MulTest, Products) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> type;
    std::vector<Opnd> ops;
    std::int32_t muls;  // products left after the simplifier
  };
  const std::vector<Row> rows = {
      {"x * 1", kInt, {L(0), I(1)}, 0},
      {"x * 0", kInt, {L(0), I(0)}, 0},
      {"3 * x * 4", kInt, {I(3), L(0), I(4)}, 1},
      {"long x * 0", kLong, {L(0), I(0, 8)}, 0},
      {"x * 1.0", kDouble, {L(0), R(1.0)}, 0},
      {"x * 0.0 stays (NaN, -0.0)", kDouble, {L(0), R(0.0)}, 1},
      {"0.0 * x stays", kDouble, {R(0.0), L(0)}, 1},
      {"x * 2.0 * 3.0 keeps its order", kDouble, {L(0), R(2.0), R(3.0)}, 1},
      {"2.0 * 3.0 * x folds the first pair", kDouble, {R(2.0), R(3.0), L(0)}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Expr({r.type}, ir::o_mul, r.ops);
    Simplify();
    EXPECT_EQ(Count(ir::o_mul), r.muls) << Dump();
  }
  // 3 * x * 4 is 12 * x.
  Expr({kInt}, ir::o_mul, {I(3), L(0), I(4)});
  Simplify();
  EXPECT_NE(Dump().find("#12:int4"), std::string::npos) << Dump();
}

TEST_F(MulTest, ShiftsAndAdditionsAtMachineLevel) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> type;
    std::int64_t k;
    std::int32_t muls, shifts, adds;
  };
  const std::vector<Row> rows = {
      {"x * 10", kInt, 10, 2, 0, 0},   // (x * 5) * 2
      {"x * 7", kInt, 7, 1, 1, 1},     // ((x * 3) shl 1) + x
      {"x * 9 stays", kInt, 9, 1, 0, 0},
      {"x * -6 stays", kInt, -6, 1, 0, 0},
      {"x * 16", kInt, 16, 0, 1, 0},
      {"long x * 8", kLong, 8, 0, 1, 0},
  };
  std::uint8_t cpu = opAttrs::target.target_cpu;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ir::Triade* t = Expr({r.type}, ir::o_mul, {L(0), I(r.k, r.type.second)});
    P().opt.machineLevel = true;
    opAttrs::target.target_cpu = 3;
    Rule(t);
    EXPECT_EQ(Count(ir::o_mul), r.muls) << Dump();
    EXPECT_EQ(Count(ir::o_shl), r.shifts) << Dump();
    EXPECT_EQ(Count(ir::o_add), r.adds) << Dump();
    // PENTIUMPRO keeps every product.
    t = Expr({r.type}, ir::o_mul, {L(0), I(r.k, r.type.second)});
    P().opt.machineLevel = true;
    opAttrs::target.target_cpu = 5;
    Rule(t);
    EXPECT_EQ(Count(ir::o_mul), 1);
  }
  opAttrs::target.target_cpu = cpu;
}

TEST_F(MulTest, ProductOfASumReusesADominatingProduct) {
  Begin({kInt});
  ir::Triade* w = Op(0, ir::o_mul, tc_int, 4, {L(X(0)), I(4)});
  ir::Triade* a = Op(0, ir::o_add, tc_int, 4, {L(X(0)), I(3)});
  ir::Triade* t = Op(0, ir::o_mul, tc_int, 4, {T(a), I(4)});
  ir::Triade* r = Op(0, ir::o_xor, tc_int, 4, {T(w), T(t)});
  Ret(0, T(r), tc_int, 4);
  Prepare();
  Rule(t);
  EXPECT_EQ(Count(ir::o_mul), 1) << Dump();
  EXPECT_NE(Dump().find("#12:int4"), std::string::npos) << Dump();
}

TEST_F(MulTest, Quotients) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> type;
    std::uint8_t op;
    std::vector<Opnd> ops;
    std::uint8_t gone;  // the opcode that must be gone (0: none)
    std::uint8_t appears;
  };
  const std::vector<Row> rows = {
      {"x / 1", kInt, ir::o_slash, {L(0), I(1)}, ir::o_slash, 0},
      {"0 / q checks q", kInt, ir::o_slash, {I(0), L(0)}, ir::o_slash, ir::o_chkeq},
      {"x / 0 traps", kInt, ir::o_slash, {L(0), I(0)}, ir::o_slash, ir::o_trap},
      {"6 / 3", kInt, ir::o_slash, {I(6), I(3)}, ir::o_slash, 0},
      {"MIN / -1", kInt, ir::o_slash, {I(INT32_MIN), I(-1)}, ir::o_slash, 0},
      {"x / 8 truncating", kInt, ir::o_slash, {L(0), I(8)}, ir::o_slash, ir::o_sar},
      {"x / 2 truncating", kInt, ir::o_slash, {L(0), I(2)}, ir::o_slash, ir::o_sar},
      {"x div 8 floored", kInt, ir::o_div, {L(0), I(8)}, ir::o_div, ir::o_sar},
      {"long x / 8 stays", kLong, ir::o_slash, {L(0), I(8, 8)}, 0, ir::o_slash},
      {"0.0 / q stays (NaN, -0.0)", kDouble, ir::o_slash, {R(0.0), L(0)}, 0, ir::o_slash},
      {"x / 1.0", kDouble, ir::o_slash, {L(0), R(1.0)}, ir::o_slash, 0},
      {"x / 0.0 stays", kDouble, ir::o_slash, {L(0), R(0.0)}, 0, ir::o_slash},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ir::Triade* t = Expr({r.type}, r.op, r.ops, r.type.first == tc_float ? std::uint64_t{0} : std::uint64_t{ir::tf_mayTrap | ir::tf_checkOverflow});
    Simplify();
    (void)t;
    if (r.gone != 0) {
      EXPECT_EQ(Count(r.gone), 0) << Dump();
    }
    if (r.appears != 0) {
      EXPECT_GE(Count(r.appears), 1) << Dump();
    }
  }
}

// (a*6 + b*3) / 3 is not a*2 + b: the products wrap around before the
// division (a = 2^30 gives different results).
TEST_F(MulTest, NoExactDivisionOfWrappingProducts) {
  Begin({kInt, kInt});
  ir::Triade* a6 = Op(0, ir::o_mul, tc_int, 4, {L(X(0)), I(6)});
  ir::Triade* b3 = Op(0, ir::o_mul, tc_int, 4, {L(X(1)), I(3)});
  ir::Triade* s = Op(0, ir::o_add, tc_int, 4, {T(a6), T(b3)});
  ir::Triade* q = Op(0, ir::o_slash, tc_int, 4, {T(s), I(3)});
  Ret(0, T(q), tc_int, 4);
  Prepare();
  Simplify();
  EXPECT_EQ(Count(ir::o_slash), 1) << Dump();
}

// A quotient of a sum of multiples is the sum of their quotients when the
// value relations bound the terms so that the dividend's true value lies in
// the type: then it is a multiple of the divisor.  Without bounds, or with
// bounds that let a product pass 2^31, the division stays.  The parameters
// pass through branches that keep them within +-bound (the rest returns
// -1), and every edge value runs through the interpreter before and after.
TEST_F(MulTest, ExactDivisionOfBoundedTerms) {
  using Build = ir::Triade* (*)(MulTest&, std::int32_t node);
  struct Row {
    const char* name;
    std::int32_t bound0, bound1;  // 0: none
    std::uint8_t op;
    std::int32_t divisor;
    Build dividend;
    bool exact;
  };
  const Build sum63 = [](MulTest& m, std::int32_t n) {
    ir::Triade* a6 = m.Op(n, ir::o_mul, tc_int, 4, {L(m.X(0)), I(6)});
    ir::Triade* b3 = m.Op(n, ir::o_mul, tc_int, 4, {L(m.X(1)), I(3)});
    return m.Op(n, ir::o_add, tc_int, 4, {T(a6), T(b3)});
  };
  const Build difference63 = [](MulTest& m, std::int32_t n) {
    ir::Triade* a6 = m.Op(n, ir::o_mul, tc_int, 4, {L(m.X(0)), I(6)});
    ir::Triade* b3 = m.Op(n, ir::o_mul, tc_int, 4, {I(3), L(m.X(1))});
    return m.Op(n, ir::o_add, tc_int, 4, {T(a6), Sub(T(b3))});
  };
  const Build plusConstant = [](MulTest& m, std::int32_t n) {
    ir::Triade* a6 = m.Op(n, ir::o_mul, tc_int, 4, {L(m.X(0)), I(6)});
    return m.Op(n, ir::o_add, tc_int, 4, {T(a6), I(9)});
  };
  const Build nested = [](MulTest& m, std::int32_t n) {
    ir::Triade* a6 = m.Op(n, ir::o_mul, tc_int, 4, {L(m.X(0)), I(6)});
    return m.Op(n, ir::o_mul, tc_int, 4, {L(m.X(1)), T(a6)});
  };
  const Build times5 = [](MulTest& m, std::int32_t n) { return m.Op(n, ir::o_mul, tc_int, 4, {L(m.X(0)), I(5)}); };
  const Row rows[] = {
      {"(a*6 + b*3) / 3", 1000, 1000, ir::o_slash, 3, sum63, true},
      {"(a*6 + b*3) div 3", 1000, 1000, ir::o_div, 3, sum63, true},
      {"(a*6 - 3*b) / 3", 1000, 1000, ir::o_slash, 3, difference63, true},
      {"(a*6 + 9) / 3", 1000, 0, ir::o_slash, 3, plusConstant, true},
      {"(b * (a*6)) / 3", 1000, 1000, ir::o_slash, 3, nested, true},
      {"(a*6 + b*3) / 3, b unbounded", 1000, 0, ir::o_slash, 3, sum63, false},
      {"(a*6 + b*3) / 3, bounds of 2^30", 1 << 30, 1 << 30, ir::o_slash, 3, sum63, false},
      {"(b * (a*6)) / 3, the product passes 2^31", 1 << 20, 1 << 20, ir::o_slash, 3, nested, false},
      {"(a*6 + b*3) / -3 keeps its overflow mark", 1000, 1000, ir::o_slash, -3, sum63, false},
      {"a*5 / 3 is no multiple", 1000, 0, ir::o_slash, 3, times5, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Begin({kInt, kInt});
    std::int32_t out = NewNode();
    std::int32_t at = 0;
    // at: if (-bound <= x) and (x <= bound) for each bounded parameter.
    for (std::int32_t i = 0; i < 2; ++i) {
      std::int32_t bound = i == 0 ? r.bound0 : r.bound1;
      if (bound == 0) continue;
      std::int32_t mid = NewNode(), next = NewNode();
      Stmt(at, ir::o_ifle, tc_int, 4, {I(-bound), L(X(i))});
      Arc(at, mid);
      Arc(at, out);
      Stmt(mid, ir::o_ifle, tc_int, 4, {L(X(i)), I(bound)});
      Arc(mid, next);
      Arc(mid, out);
      at = next;
    }
    Ret(out, I(-1), tc_int, 4);
    ir::Triade* d = r.dividend(*this, at);
    ir::Triade* q = Op(at, r.op, tc_int, 4, {T(d), I(r.divisor)});
    q->flags |= ir::tf_mayTrap | ir::tf_checkOverflow;
    Ret(at, T(q), tc_int, 4);
    Prepare();
    Simplify();
    EXPECT_EQ(Count(ir::o_slash) + Count(ir::o_div) == 0, r.exact) << Dump();
  }
}

TEST_F(MulTest, Remainders) {
  struct Row {
    const char* name;
    std::pair<std::uint8_t, std::uint8_t> type;
    std::uint8_t op;
    std::vector<Opnd> ops;
    std::uint8_t gone;
  };
  const std::vector<Row> rows = {
      {"x rem 1", kInt, ir::o_rem, {L(0), I(1)}, ir::o_rem},
      {"x rem 8", kInt, ir::o_rem, {L(0), I(8)}, ir::o_rem},
      {"x mod 8", kInt, ir::o_mod, {L(0), I(8)}, ir::o_mod},
      {"x rem 0 traps", kInt, ir::o_rem, {L(0), I(0)}, ir::o_rem},
      {"7 rem -3", kInt, ir::o_rem, {I(7), I(-3)}, ir::o_rem},
      {"MIN rem -1", kInt, ir::o_rem, {I(INT32_MIN), I(-1)}, ir::o_rem},
      {"long x rem 8 stays", kLong, ir::o_rem, {L(0), I(8, 8)}, 0},
      {"x rem 0.0 stays", kDouble, ir::o_rem, {L(0), R(0.0)}, 0},
      {"5.5 rem 0.0 folds to NaN", kDouble, ir::o_rem, {R(5.5), R(0.0)}, ir::o_rem},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Expr({r.type}, r.op, r.ops, r.type.first == tc_float ? std::uint64_t{0} : std::uint64_t{ir::tf_mayTrap});
    Simplify();
    if (r.gone != 0) {
      EXPECT_EQ(Count(r.gone), 0) << Dump();
    }
  }
}

TEST_F(MulTest, DivisionMarks) {
  // A dividend proved positive drops the overflow mark, a divisor proved
  // not zero the division-by-zero mark.
  Begin({kInt, kInt});
  std::int32_t yes = NewNode(), no = NewNode();
  Stmt(0, ir::o_ifle, tc_int, 4, {I(1), L(X(0))});
  Arc(0, yes);
  Arc(0, no);
  ir::Triade* q = Op(yes, ir::o_slash, tc_int, 4, {L(X(0)), L(X(1))});
  q->flags |= ir::tf_mayTrap | ir::tf_checkOverflow;
  Ret(yes, T(q), tc_int, 4);
  Ret(no, I(0), tc_int, 4);
  Prepare();
  Rule(q);
  EXPECT_EQ(q->flags & ir::tf_checkOverflow, 0u);
  EXPECT_NE(q->flags & ir::tf_mayTrap, 0u);
}

}  // namespace
}  // namespace triadopt_test
