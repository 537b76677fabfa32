// Conversions and casts.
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

// The conversions of Java's primitive types: the source type is the
// triad's operand type.
TEST_F(ExprTest, PrimitiveConversions) {
  struct Row {
    struct_rec* from;
    struct_rec* to;
    const char* line;  // nullptr: no triad
  };
  const Row rows[] = {
      {pcK::std_types.longint_type, pcK::std_types.shortint_type, "o_conv int4>int1"},
      {pcK::std_types.longint_type, pcK::std_types.uchar_type, "o_conv int4>unsg2"},
      {pcK::std_types.longint_type, pcK::std_types.integer_type, "o_conv int4>int2"},
      {pcK::std_types.longint_type, pcK::std_types.longlongint_type, "o_conv int4>int8"},
      {pcK::std_types.longlongint_type, pcK::std_types.longint_type, "o_conv int8>int4"},
      {pcK::std_types.longint_type, pcK::std_types.real_type, "o_conv int4>float4"},
      {pcK::std_types.longlongint_type, pcK::std_types.longreal_type, "o_conv int8>float8"},
      {pcK::std_types.real_type, pcK::std_types.longreal_type, "o_conv float4>float8"},
      {pcK::std_types.longreal_type, pcK::std_types.longint_type, "o_conv float8>int4"},
      {pcK::std_types.real_type, pcK::std_types.longlongint_type, "o_conv float4>int8"},
      {pcK::std_types.uchar_type, pcK::std_types.longint_type, "o_conv unsg2>int4"},
      {pcK::std_types.shortint_type, pcK::std_types.uchar_type, "o_conv int1>unsg2"},
  };
  for (const Row& row : rows) {
    P().usesFloat = false;
    P().currentNode = ControlGraph::AddNode(P());
    std::int32_t n = P().currentNode;
    object_rec* v = Local("v", row.from, true);
    ir::Arg r = Value(Un(pcK::su_conv, row.to, Use(v)));
    ir::Triade* t = P().nodes[static_cast<std::size_t>(n)].first;
    std::string text;
    if (t != nullptr) {
      text = std::string(ir::opNames[t->op]) + " " + ir::typeClassNames[t->opClass] + std::to_string(t->opSize) + ">" +
             ir::typeClassNames[t->resClass] + std::to_string(t->resSize);
      EXPECT_EQ(r.kind, ir::pk_var);
      EXPECT_EQ(t->next, nullptr);
      EXPECT_EQ(P().usesFloat, t->opClass == ir::tc_float || t->resClass == ir::tc_float);
    }
    if (row.line == nullptr) EXPECT_TRUE(t == nullptr || t->op == ir::o_cast) << text;
    else EXPECT_EQ(text, row.line);
    ControlGraph::FinishNode(P());
  }
}

// A checked narrowing: two o_chklt with flags {0, 6} on the unconverted
// value, the bounds in the source's class; none without the check mark, and
// none when neither bound is exceeded.
TEST_F(ExprTest, RangeChecksOfNarrowing) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  node_rec* checked = Un(pcK::su_conv, pcK::std_types.integer_type, Use(x));
  checked->nflags |= opE::nf_check;
  Value(checked);
  Value(Un(pcK::su_conv, pcK::std_types.integer_type, Use(x)));
  object_rec* b = Local("b", pcK::std_types.shortint_type);
  node_rec* inRange = Un(pcK::su_conv, pcK::std_types.integer_type, Use(b));
  inRange->nflags |= opE::nf_check;
  Value(inRange);
  object_rec* c = Local("c", pcK::std_types.uchar_type);
  node_rec* sameBounds = Un(pcK::su_conv, pcK::std_types.cardinal_type, Use(c));
  sameBounds->nflags |= opE::nf_check;
  Value(sameBounds);
  EXPECT_EQ(Triads(), (Lines{
                          "o_chklt int4 l0, #-32768:int4 {0,6,18}",
                          "o_chklt int4 #32767:int4, l0 {0,6,18}",
                          "v0 = o_conv int4>int2 l0",
                          "v1 = o_conv int4>int2 l0",
                          "v2 = o_conv int1>int2 l1",
                          "o_ret void0",
                      }));
}

// NIL to a pointer is the constant zero, to an interface reference the
// 8-byte constant 0; no triads.
TEST_F(ExprTest, NilConversions) {
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  model_test::JavaClass i = defs_test::AddClass("pkg/I");
  i.record->obj->xtags |= pcK::xtag_interface;
  struct_rec* fake = pcK::NewStruct(pcK::ty_longlongint);
  fake->obj = i.record->obj;
  node_rec* nil = Node(pcK::nd_value, 0, pcK::std_types.AA_type);
  nil->val = Calc::CalcZero();
  ir::Arg p = Value(Un(pcK::su_conv, k.pointer, nil));
  EXPECT_EQ(p.kind, ir::pk_intconst);
  EXPECT_EQ(p.val, Calc::CalcZero());
  node_rec* nil2 = Node(pcK::nd_value, 0, pcK::std_types.AA_type);
  nil2->val = Calc::CalcZero();
  ir::Arg q = Value(Un(pcK::su_conv, fake, nil2));
  EXPECT_EQ(q.typeClass, ir::tc_int);
  EXPECT_EQ(q.size, 8);
  EXPECT_EQ(Count(ir::o_conv) + Count(ir::o_cast), 0);
}

// A cast of an int to a float keeps the bits; with the address request it
// is the int's address.
TEST_F(ExprTest, RegisterCasts) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  Value(Un(pcK::su_cast, pcK::std_types.real_type, Use(x)));
  ir::Arg a = Value(Un(pcK::su_cast, pcK::std_types.real_type, Use(x)), opDef::rq_address);
  EXPECT_EQ(a.kind, ir::pk_addr);
  EXPECT_EQ(Triads(), (Lines{"v0 = o_cast int4>float4 l0", "o_ret void0"}));
}

// Casts through memory: a widening copies the source's bytes into a
// temporary (and used as a target reports error 1009); a narrowing reads
// the first bytes of the source; a type without size reports error 1010.
TEST_F(ExprTest, CastsThroughMemory) {
  struct_rec* small = defs_test::TypeOf(pcK::ty_array, pcK::std_types.integer_type, 1);
  struct_rec* large = defs_test::TypeOf(pcK::ty_array, pcK::std_types.integer_type, 2);
  object_rec* s = Local("s", small, true);
  object_rec* l = Local("l", large, true);
  ir::Arg wide = Value(Un(pcK::su_cast, large, Use(s)));
  EXPECT_EQ(wide.kind, ir::pk_addr);
  ir::Triade* copy = First(ir::o_copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Calc::CalcReadInt(copy->params[2]->Value(), 4), 2);
  EXPECT_TRUE(errors->messages.empty());
  Value(Un(pcK::su_cast, large, Use(s)), opDef::rq_target);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].number, 1009);

  ir::Arg narrow = Value(Un(pcK::su_cast, pcK::std_types.integer_type, Use(l)));
  EXPECT_EQ(narrow.kind, ir::pk_var);
  EXPECT_EQ(P().vars[static_cast<std::size_t>(narrow.index)].def->op, ir::o_loadmem);
  ir::Arg target = Value(Un(pcK::su_cast, small, Use(l)), opDef::rq_target);
  EXPECT_EQ(target.argFlags & opDef::af_storeThrough, opDef::af_storeThrough);

  struct_rec* empty = defs_test::TypeOf(pcK::ty_array, pcK::std_types.integer_type, 0);
  object_rec* e = Local("e", empty, true);
  ir::Arg bad = Value(Un(pcK::su_cast, large, Use(e)));
  EXPECT_EQ(bad.kind, ir::pk_intconst);
  EXPECT_EQ(errors->messages.back().number, 1010);
  Dump();
}

TEST_F(ExprTest, SameRepresentation) {
  struct_rec* loc = pcK::NewStruct(pcK::ty_loc);
  struct_rec* rec = defs_test::TypeOf(pcK::ty_record);
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  EXPECT_TRUE(opE::same_representation(rec, pcK::std_types.longint_type));
  EXPECT_TRUE(opE::same_representation(k.pointer, k.pointer));
  EXPECT_TRUE(opE::same_representation(pcK::std_types.longint_type, loc));
  EXPECT_TRUE(opE::same_representation(loc, pcK::std_types.cardinal_type));
  EXPECT_FALSE(opE::same_representation(pcK::std_types.longint_type, pcK::std_types.cardinal_type));
  EXPECT_FALSE(opE::same_representation(pcK::std_types.real_type, loc));
}

}  // namespace
