// Call translation: argument order, receivers and dispatch, natives, call
// flags, intrinsics and removed methods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/tests/CallFixture.h"

namespace {

using call_test::CallTest;
using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using Lines = std::vector<std::string>;

TEST_F(CallTest, StaticCallArgumentOrder) {
  object_rec* foo = Method(cls, "foo", pcK::longint_type, {pcK::longint_type, pcK::longint_type});
  object_rec* a = Local("a", pcK::longint_type, true);
  object_rec* b = Local("b", pcK::longint_type, true);
  Value(Call(foo, {Bin(pcK::sb_plus, pcK::longint_type, Use(a), Int(1)), Bin(pcK::sb_plus, pcK::longint_type, Use(b), Int(2))}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add int4 l2, #2:int4",
                          "v1 = o_add int4 l3, #1:int4",
                          "v2 = o_call int4 proc2:foo, l0, v1, v0 {8,18,23,26} proto 5",
                          "o_ret void0",
                      }));
}

TEST_F(CallTest, SideEffectArguments) {
  object_rec* foo = Method(cls, "foo", pcK::void_type, {pcK::longint_type, pcK::longint_type});
  object_rec* g = Method(cls, "g", pcK::longint_type, {});
  object_rec* i = Local("i", pcK::longint_type, true);
  node_rec* second = Call(g, {});
  second->nflags |= opE::nf_sideEffects;
  Value(Call(foo, {Use(i), second}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_assign int4 l1",
                          "v1 = o_call int4 proc2:g, l0 {8,18,23,26} proto 6",
                          "o_call void0 proc3:foo, l0, v0, v1 {8,18,23,26} proto 5",
                          "o_ret void0",
                      }));
}

TEST_F(CallTest, VirtualCall) {
  object_rec* m = Method(cls, "m", pcK::longint_type, {pcK::longint_type}, false, 5);
  object_rec* o = Local("o", cls.pointer, true);
  object_rec* x = Local("x", pcK::longint_type, true);
  Value(Invoke(Use(o), m, {Bin(pcK::sb_plus, pcK::longint_type, Use(x), Int(1))}));
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 l2 {0,18}",
                          "v0 = o_add ref4 l2, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "v2 = o_add int4 l3, #1:int4",
                          "v3 = o_add ref4 v1, #176:int4",
                          "v4 = o_loadmem ref4 v3 {4}",
                          "v5 = o_call int4 v4, l0, l2, v2 {8,18,23,26} proto 5",
                          "o_ret void0",
                      }));
}

TEST_F(CallTest, NullReceiver) {
  object_rec* m = Method(cls, "m", pcK::longint_type, {}, false, 5);
  ir::Arg v = Value(Invoke(Null(), m, {}));
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 #0:ref4 {0,18}",
                          "o_ret void0",
                      }));
  EXPECT_EQ(v.kind, ir::pk_intconst);
}

TEST_F(CallTest, NativeCall) {
  object_rec* n = Method(cls, "nat", pcK::longint_type, {pcK::shortint_type});
  n->mode = pcK::ob_eproc;
  n->xtags |= pcK::xtag_native;
  Value(Call(n, {Int(3, pcK::shortint_type)}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_conv int1>int4 #3:int1",
                          "v1 = o_add ref4 l0, #20:int4",
                          "v2 = o_loadmem int4 v1 {10}",
                          "v3 = o_call int4 proc2:nat, l0, v0 {8,18,23,26,28} proto 5",
                          "v4 = o_add ref4 l0, #20:int4",
                          "o_storemem int4 v4, v2",
                          "v5 = o_add ref4 l0, #4:int4",
                          "v6 = o_loadmem ref4 v5 {10}",
                          "o_ifeq ref4 v6, #0:ref4",
                          "o_ret void0",
                          "o_call void0 proc3:V2U_NativeExit, l0 {14,16,18} proto 6",
                      }));
}

TEST_F(CallTest, Intrinsics) {
  model_test::JavaClass math = defs_test::AddClass("java/lang/Math");
  model_test::JavaClass strict = defs_test::AddClass("java/lang/StrictMath");
  model_test::JavaClass flt = defs_test::AddClass("java/lang/Float");
  object_rec* sqrt1 = Method(math, "sqrt", pcK::longreal_type, {pcK::longreal_type});
  object_rec* sqrt2 = Method(strict, "sqrt", pcK::longreal_type, {pcK::longreal_type});
  object_rec* max = Method(math, "max", pcK::longint_type, {pcK::longint_type, pcK::longint_type});
  object_rec* absI = Method(math, "abs", pcK::longint_type, {pcK::longint_type});
  object_rec* f2i = Method(flt, "floatToIntBits", pcK::longint_type, {pcK::real_type});
  object_rec* i2f = Method(flt, "intBitsToFloat", pcK::real_type, {pcK::longint_type});
  object_rec* d = Local("d", pcK::longreal_type, true);
  object_rec* i = Local("i", pcK::longint_type, true);
  object_rec* f = Local("f", pcK::real_type, true);
  Value(Call(sqrt1, {Use(d)}));
  Value(Call(sqrt2, {Use(d)}));
  Value(Call(max, {Use(i), Use(i)}));
  Value(Call(absI, {Use(i)}));
  Value(Call(f2i, {Use(f)}));
  Value(Call(i2f, {Use(i)}));
  EXPECT_TRUE(opE::is_intrinsic(i2f));
  EXPECT_FALSE(opE::is_intrinsic(f2i));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_sqrt float8 l1",
                          "v1 = o_sqrt float8 l1",
                          "v2 = o_call int4 proc2:max, l0, l3, l3 {8,18,23,26} proto 5",
                          "v3 = o_abs int4 l3",
                          "v4 = o_call int4 proc3:floatToIntBits, l0, l5 {8,18,23,26} proto 6",
                          "v5 = o_cast int4>float4 l3",
                          "o_ret void0",
                      }));
}

TEST_F(CallTest, IntrinsicBody) {
  model_test::JavaClass math = defs_test::AddClass("java/lang/Math");
  object_rec* sin = Method(math, "sin", pcK::longreal_type, {pcK::longreal_type});
  StartProcedure(sin);
  EXPECT_TRUE(opE::gen_intrinsic_body(P(), sin));
  ControlGraph::FinishNode(P());
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_sin float8 l0",
                          "o_ret float8 v0",
                      }));
}

TEST_F(CallTest, RemovedMethod) {
  object_rec* foo = Method(cls, "foo", pcK::longint_type, {pcK::longint_type});
  foo->xtags |= opE::xt_removed;
  object_rec* i = Local("i", pcK::longint_type, true);
  ir::Arg v = Value(Call(foo, {Bin(pcK::sb_plus, pcK::longint_type, Use(i), Int(1))}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add int4 l1, #1:int4",
                          "o_call void0 proc2:R2A_RedundantMethod {16,18} proto 5",
                          "o_ret void0",
                      }));
  EXPECT_EQ(v.kind, ir::pk_intconst);
}

}  // namespace
