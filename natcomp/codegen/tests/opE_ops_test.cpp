// Operators: shifts, division checks, subtraction and negation, complements,
// increments and compound assignments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/tests/ExprFixture.h"

namespace {

using expr_test::ExprTest;
using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using Lines = std::vector<std::string>;

// A constant count is masked to the width of the shifted value; a variable
// count only becomes a 4-byte int.
TEST_F(ExprTest, ShiftCounts) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  object_rec* y = Local("y", pcK::std_types.longlongint_type);
  object_rec* b = Local("b", pcK::std_types.shortint_type);
  Value(Bin(pcK::sb_shl, pcK::std_types.longint_type, Use(x), Int(33)));
  Value(Bin(pcK::sb_shr, pcK::std_types.longlongint_type, Use(y), Int(65)));
  Value(Bin(pcK::sb_sar, pcK::std_types.longint_type, Use(x), Int(-1)));
  Value(Bin(pcK::sb_shl, pcK::std_types.longlongint_type, Use(y), Use(x)));
  Value(Bin(pcK::sb_sar, pcK::std_types.longint_type, Use(x), Use(b)));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_shl int4 l0, #1:int4",
                          "v1 = o_shr int4>int8 l1, #1:int4",
                          "v2 = o_sar int4 l0, #31:int4",
                          "v3 = o_shl int4>int8 l1, l0",
                          "v4 = o_conv int1>int4 l2",
                          "v5 = o_sar int4 l0, v4",
                          "o_ret void0",
                      }));
}

// Integer division and remainder may trap unless the divisor is a non-zero
// constant; the outside-try mark only outside try blocks; floating division
// never traps.
TEST_F(ExprTest, DivisionChecks) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  object_rec* d = Local("d", pcK::std_types.longreal_type);
  struct Row {
    std::uint8_t sub;
    node_rec* divisor;
    bool inTry;
    std::uint64_t flags;
  };
  const std::uint64_t trap = ir::tf_mayTrap, outside = opE::tf_outsideTry;
  std::vector<Row> rows = {
      {pcK::sb_slash, Int(2), false, 0},          {pcK::sb_slash, Int(-1), false, 0},
      {pcK::sb_slash, Int(0), false, trap | outside}, {pcK::sb_slash, Use(x), false, trap | outside},
      {pcK::sb_rem, Use(x), false, trap | outside},   {pcK::sb_rem, Int(0), true, trap},
      {pcK::sb_slash, Use(x), true, trap},        {pcK::sb_rem, Int(7), false, 0},
  };
  for (const Row& row : rows) {
    P().tryCount = row.inTry ? 1 : 0;
    ir::Arg v = Value(Bin(row.sub, pcK::std_types.longint_type, Use(x), row.divisor));
    ir::Triade* t = P().vars[static_cast<std::size_t>(v.index)].def;
    EXPECT_EQ(t->op, row.sub == pcK::sb_slash ? ir::o_slash : ir::o_rem);
    EXPECT_EQ(t->flags, row.flags) << row.sub << " " << t->params[1]->kind;
  }
  ir::Arg f = Value(Bin(pcK::sb_slash, pcK::std_types.longreal_type, Use(d), Real(0.0, pcK::std_types.longreal_type)));
  EXPECT_EQ(P().vars[static_cast<std::size_t>(f.index)].def->flags, 0u);
  EXPECT_TRUE(P().usesFloat);
  Dump();
}

// Subtraction is an o_add whose operand 1 is subtracted; a negation is a
// one-operand o_add; gen_binop turns a negative addend into a subtraction.
TEST_F(ExprTest, SubtractionAndNegation) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  object_rec* d = Local("d", pcK::std_types.longreal_type);
  Value(Bin(pcK::sb_minus, pcK::std_types.longint_type, Use(x), Int(3)));
  node_rec* neg = Un(pcK::su_neg, pcK::std_types.longint_type, Use(x));
  neg->nflags |= opE::nf_negFlagged;
  Value(neg);
  Value(Un(pcK::su_neg, pcK::std_types.longreal_type, Use(d)));
  ir::Arg a, four, r;
  ir::ArgOfTemp(P(), &a, 0, 0);
  opE::int_const(-4, four);
  opE::gen_binop(P(), xiEnv::nullPos, ir::o_add, a, four, ir::tc_int, 4, r);
  opE::gen_binop(P(), xiEnv::nullPos, opE::kSubtract, a, four, ir::tc_int, 4, r);
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add int4 l0, -#3:int4",
                          "v1 = o_add int4 -l0 {1}",
                          "v2 = o_add float8 -l1",
                          "v3 = o_add int4 l0, -#4:int4",
                          "v4 = o_add int4 l0, #4:int4",
                          "o_ret void0",
                      }));
  EXPECT_THROW(opE::gen_binop(P(), xiEnv::nullPos, -4, a, four, ir::tc_int, 4, r), nc::InternalFailure);
}

// The bitwise complement is an o_xor with the all-ones value of the size.
TEST_F(ExprTest, Complements) {
  object_rec* s = Local("s", pcK::std_types.integer_type);
  object_rec* l = Local("l", pcK::std_types.longlongint_type);
  object_rec* c = Local("c", pcK::std_types.cardinal_type);
  Value(Un(pcK::su_compl, pcK::std_types.integer_type, Use(s)));
  Value(Un(pcK::su_compl, pcK::std_types.longlongint_type, Use(l)));
  Value(Un(pcK::su_compl, pcK::std_types.cardinal_type, Use(c)));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_xor int2 l0, #-1:int2",
                          "v1 = o_xor int8 l1, #-1:int8",
                          "v2 = o_xor unsg2 l2, #65535:unsg2",
                          "o_ret void0",
                      }));
  EXPECT_THROW(Value(Un(pcK::su_compl, pcK::std_types.real_type, Real(1.0, pcK::std_types.real_type))), nc::InternalFailure);
}

TEST_F(ExprTest, LowBitsMasks) {
  EXPECT_EQ(Calc::CalcReadCard(opE::low_bits_mask(ir::tc_unsigned, 4, 32), 4), 0xFFFFFFFFu);
  EXPECT_EQ(Calc::CalcReadCard(opE::low_bits_mask(ir::tc_unsigned, 4, 5), 4), 31u);
  EXPECT_EQ(Calc::CalcReadCard(opE::low_bits_mask(ir::tc_unsigned, 1, 8), 1), 255u);
  EXPECT_EQ(Calc::CalcReadInt(opE::low_bits_mask(ir::tc_int, 2, 16), 2), -1);
  pcK::value_rec* m40 = opE::low_bits_mask(ir::tc_int, 8, 40);
  EXPECT_EQ(m40->get_word(0), 0xFFFFFFFFu);
  EXPECT_EQ(m40->get_word(1), 0xFFu);
  EXPECT_THROW(opE::low_bits_mask(ir::tc_unsigned, 2, 17), nc::InternalFailure);
  EXPECT_THROW(opE::low_bits_mask(ir::tc_unsigned, 2, 0), nc::InternalFailure);
}

// gen_mul folds constants unless the product leaves the size.
TEST_F(ExprTest, MultiplicationFolding) {
  ir::Arg a, b, r;
  opE::int_const(6, a);
  opE::int_const(7, b);
  opE::gen_mul(P(), xiEnv::nullPos, a, b, ir::tc_int, 4, r);
  EXPECT_EQ(r.kind, ir::pk_intconst);
  EXPECT_EQ(Calc::CalcReadInt(static_cast<pcK::value_rec*>(r.val), 4), 42);
  opE::int_const(0x10000, a);
  opE::int_const(0x10000, b);
  opE::gen_mul(P(), xiEnv::nullPos, a, b, ir::tc_int, 4, r);
  EXPECT_EQ(r.kind, ir::pk_var);
  EXPECT_EQ(Count(ir::o_mul), 1);
  Dump();
}

// Post-increment of a field: the old value is copied, the new one stored
// back; pre-increment of a local: the o_add writes the local itself.
TEST_F(ExprTest, IncrementsOfFieldsAndLocals) {
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  object_rec* f = Field("f", pcK::std_types.longint_type, k);
  object_rec* o = Local("o", k.pointer, true);
  object_rec* i = Local("i", pcK::std_types.longint_type);
  ir::Arg post = Value(Bin(pcK::sb_post_inc, pcK::std_types.longint_type, FieldOf(Use(o), f), Int(1)));
  ir::Arg pre = Value(Bin(pcK::sb_pre_inc, pcK::std_types.longint_type, Use(i), Int(1)));
  ir::Arg comp = Value(Bin(pcK::sb_asmul, pcK::std_types.longint_type, FieldOf(Use(o), f, false), Int(3)));
  EXPECT_EQ(pre.kind, ir::pk_local);
  EXPECT_EQ(post.kind, ir::pk_var);
  EXPECT_EQ(comp.kind, ir::pk_var);
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 l0 {0,18}",
                          "v0 = o_loadmem int4 l0",
                          "v1 = o_assign int4 v0",
                          "v2 = o_add int4 v0, #1:int4",
                          "o_storemem int4 l0, v2",
                          "l1 = o_add int4 l1, #1:int4",
                          "v3 = o_loadmem int4 l0",
                          "v4 = o_mul int4 v3, #3:int4",
                          "o_storemem int4 l0, v4",
                          "o_ret void0",
                      }));
  EXPECT_EQ(P().vars[static_cast<std::size_t>(post.index)].def->op, ir::o_assign);
}

// A compound update of a variable whose operand has side effects takes the
// value the variable had before them (s += (s = 5), i++ of a local inside
// i += ...); without the side-effect mark the update reads the variable
// itself.  Inside such an expression the value of an update is a copy of
// the variable ((s += 1) + (s = 5) adds the value s had after the update).
TEST_F(ExprTest, UpdatesReadTheVariableBeforeTheirOperand) {
  object_rec* s = Static("s", pcK::std_types.longint_type, cls);
  object_rec* i = Local("i", pcK::std_types.longint_type);
  node_rec* own = EnterOwnBody();
  node_rec* set = Assign(s, Int(5));
  set->nflags |= opE::nf_sideEffects;
  Value(Bin(pcK::sb_pre_inc, pcK::std_types.longint_type, Use(s), set));
  node_rec* post = Bin(pcK::sb_post_inc, pcK::std_types.longint_type, Use(i), Int(1));
  post->nflags |= opE::nf_sideEffects;
  Value(Bin(pcK::sb_asmul, pcK::std_types.longint_type, Use(i), post));
  Value(Bin(pcK::sb_asmul, pcK::std_types.longint_type, Use(i), Int(3)));
  opE::clinit_leave(P(), own);
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_assign int4 l0",
                          "l0 = o_assign int4 #5:int4 {8}",
                          "l0 = o_add int4 v0, #5:int4",
                          "v1 = o_assign int4 l1",
                          "v2 = o_assign int4 l1",
                          "l1 = o_add int4 l1, #1:int4",
                          "l1 = o_mul int4 v1, v2",
                          "v3 = o_assign int4 l1",  // the value, kept from later writes of i
                          "l1 = o_mul int4 l1, #3:int4",
                          "o_ret void0",
                      }));
}

// A compound shift of a short or char shifts in int: the value widens by
// its class, the result narrows back into the variable.
TEST_F(ExprTest, NarrowCompoundShiftsRunInInt) {
  object_rec* h = Local("h", pcK::std_types.integer_type);
  object_rec* c = Local("c", pcK::std_types.uchar_type);
  Value(Bin(pcK::sb_ashr, pcK::std_types.integer_type, Use(h), Int(4)));
  Value(Bin(pcK::sb_ashl, pcK::std_types.uchar_type, Use(c), Int(17)));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_conv int2>int4 l0",
                          "v1 = o_shr int4 v0, #4:int4",
                          "l0 = o_conv int4>int2 v1",
                          "v2 = o_conv unsg2>int4 l1",
                          "v3 = o_shl int4 v2, #17:int4",
                          "l1 = o_conv int4>unsg2 v3",
                          "o_ret void0",
                      }));
}

// An unsupported operator reports error 1008 and goes on with the constant 1.
TEST_F(ExprTest, UnsupportedOperators) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  ir::Arg v = Value(Bin(pcK::sb_exp, pcK::std_types.longint_type, Use(x), Use(x)));
  ir::Arg w = Value(Un(pcK::su_abs, pcK::std_types.longint_type, Use(x)));
  for (const ir::Arg& a : {v, w}) {
    EXPECT_EQ(a.kind, ir::pk_intconst);
    EXPECT_EQ(Calc::CalcReadInt(static_cast<pcK::value_rec*>(a.val), 4), 1);
  }
  ASSERT_EQ(errors->messages.size(), 2u);
  EXPECT_EQ(errors->messages[0].number, 1008);
  EXPECT_THROW(Value(Bin(pcK::sb_div, pcK::std_types.longint_type, Use(x), Use(x)), 0), nc::InternalFailure);
  EXPECT_THROW(Value(Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(x), Use(x)), opDef::rq_target), nc::InternalFailure);
  node_rec* flagged = Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(x), Use(x));
  flagged->nflags |= opE::nf_negFlagged;
  EXPECT_THROW(Value(flagged), nc::InternalFailure);
}

}  // namespace
