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

// Side-effect-free arguments are translated last to first; operand 1 is the
// environment local; a Java callee gets flags 8, 23 and 26 (and 18 outside
// try blocks).
TEST_F(CallTest, StaticCallArgumentOrder) {
  object_rec* foo = Method(cls, "foo", pcK::std_types.longint_type, {pcK::std_types.longint_type, pcK::std_types.longint_type});
  object_rec* a = Local("a", pcK::std_types.longint_type, true);
  object_rec* b = Local("b", pcK::std_types.longint_type, true);
  Value(Call(foo, {Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(a), Int(1)), Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(b), Int(2))}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add int4 l2, #2:int4",
                          "v1 = o_add int4 l3, #1:int4",
                          "v2 = o_call int4 proc2:foo, l0, v1, v0 {8,18,23,26} proto 5",
                          "o_ret void0",
                      }));
}

// With a side effect among the arguments they go first to last, and an
// argument that is a local is copied first: foo(i, g()).
TEST_F(CallTest, SideEffectArguments) {
  object_rec* foo = Method(cls, "foo", pcK::std_types.void_type, {pcK::std_types.longint_type, pcK::std_types.longint_type});
  object_rec* g = Method(cls, "g", pcK::std_types.longint_type, {});
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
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

// A virtual call reads the receiver's descriptor word before the
// arguments and the slot word at 0x9C + 4 * 5 after them.
TEST_F(CallTest, VirtualCall) {
  object_rec* m = Method(cls, "m", pcK::std_types.longint_type, {pcK::std_types.longint_type}, false, 5);
  object_rec* o = Local("o", cls.pointer, true);
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  Value(Invoke(Use(o), m, {Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(x), Int(1))}));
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

// An argument that may throw or have an effect is evaluated after the
// receiver and before the receiver's null check: o.m(g()) with a null o
// calls g() first.  The descriptor and slot words are read after the
// check.
TEST_F(CallTest, VirtualCallArgumentBeforeTheReceiverCheck) {
  object_rec* m = Method(cls, "m", pcK::std_types.longint_type, {pcK::std_types.longint_type}, false, 5);
  object_rec* g = Method(cls, "g", pcK::std_types.longint_type, {});
  object_rec* o = Local("o", cls.pointer, true);
  node_rec* arg = Call(g, {});
  arg->nflags |= opE::nf_sideEffects;
  Value(Invoke(Use(o), m, {arg}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_call int4 proc2:g, l0 {8,18,23,26} proto 6",
                          "o_chknil ref4 l2 {0,18}",
                          "v1 = o_add ref4 l2, #-4:int4",
                          "v2 = o_loadmem ref4 v1 {4}",
                          "v3 = o_add ref4 v2, #176:int4",
                          "v4 = o_loadmem ref4 v3 {4}",
                          "v5 = o_call int4 v4, l0, l2, v0 {8,18,23,26} proto 5",
                          "o_ret void0",
                      }));
}

// The same order for a method bound statically, whose receiver is the
// first argument (with the receiver and check marks), and for the null
// literal as the receiver; a constant argument leaves the check first.
class ReceiverCheckTest : public CallTest {
 protected:
  // Whether the call of g comes before the first null check.
  bool ArgumentFirst() {
    const Lines lines = Triads();
    std::size_t check = 0, call = 0;
    while (check < lines.size() && lines[check].rfind("o_chknil", 0) != 0) ++check;
    while (call < lines.size() && lines[call].find(":g,") == std::string::npos) ++call;
    EXPECT_LT(check, lines.size());
    return call < check;
  }
  node_rec* Effect() {
    node_rec* n = Call(Method(cls, "g", pcK::std_types.longint_type, {}), {});
    n->nflags |= opE::nf_sideEffects;
    return n;
  }
  void BoundCall(node_rec* arg) {
    object_rec* b = Method(cls, "b", pcK::std_types.void_type, {pcK::std_types.longint_type}, false);
    node_rec* receiver = Use(Local("o", cls.pointer, true));
    receiver->nflags |= kReceiverMark | opE::nf_check;
    Value(Call(b, {receiver, arg}));
  }
  static constexpr std::uint32_t kReceiverMark = 0x2000;
};

TEST_F(ReceiverCheckTest, BoundCallArgumentWithEffect) {
  BoundCall(Effect());
  EXPECT_TRUE(ArgumentFirst());
}

TEST_F(ReceiverCheckTest, BoundCallConstantArgument) {
  Method(cls, "g", pcK::std_types.longint_type, {});
  BoundCall(Int(4));
  EXPECT_FALSE(ArgumentFirst());
}

TEST_F(ReceiverCheckTest, NullLiteralReceiver) {
  object_rec* m = Method(cls, "m", pcK::std_types.longint_type, {pcK::std_types.longint_type}, false, 5);
  Value(Invoke(Null(), m, {Effect()}));
  EXPECT_TRUE(ArgumentFirst());
}

// A null receiver: an always-failing null check and the result type's zero.
TEST_F(CallTest, NullReceiver) {
  object_rec* m = Method(cls, "m", pcK::std_types.longint_type, {}, false, 5);
  ir::Arg v = Value(Invoke(Null(), m, {}));
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 #0:ref4 {0,18}",
                          "o_ret void0",
                      }));
  EXPECT_EQ(v.kind, ir::pk_intconst);
}

// A native call: a short argument widened, the environment word at 20
// saved and restored, the word at 4 tested, and a node of its own that calls
// V2U_NativeExit.
TEST_F(CallTest, NativeCall) {
  object_rec* n = Method(cls, "nat", pcK::std_types.longint_type, {pcK::std_types.shortint_type});
  n->mode = pcK::ob_eproc;
  n->xtags |= pcK::xtag_native;
  Value(Call(n, {Int(3, pcK::std_types.shortint_type)}));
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

// Math.sqrt and StrictMath.sqrt are one o_sqrt, Math.abs(int) an int4
// o_abs, Math.max a call; Float.intBitsToFloat is a cast, while
// Float.floatToIntBits stays a call (a NaN must come out as Java's one
// pattern).
TEST_F(CallTest, Intrinsics) {
  model_test::JavaClass math = defs_test::AddClass("java/lang/Math");
  model_test::JavaClass strict = defs_test::AddClass("java/lang/StrictMath");
  model_test::JavaClass flt = defs_test::AddClass("java/lang/Float");
  object_rec* sqrt1 = Method(math, "sqrt", pcK::std_types.longreal_type, {pcK::std_types.longreal_type});
  object_rec* sqrt2 = Method(strict, "sqrt", pcK::std_types.longreal_type, {pcK::std_types.longreal_type});
  object_rec* max = Method(math, "max", pcK::std_types.longint_type, {pcK::std_types.longint_type, pcK::std_types.longint_type});
  object_rec* absI = Method(math, "abs", pcK::std_types.longint_type, {pcK::std_types.longint_type});
  object_rec* f2i = Method(flt, "floatToIntBits", pcK::std_types.longint_type, {pcK::std_types.real_type});
  object_rec* i2f = Method(flt, "intBitsToFloat", pcK::std_types.real_type, {pcK::std_types.longint_type});
  object_rec* d = Local("d", pcK::std_types.longreal_type, true);
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  object_rec* f = Local("f", pcK::std_types.real_type, true);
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

// The compiled body of Math.sqrt.  Math.sin and its kin are no intrinsics:
// the x87's instructions for them do not give java's values.
TEST_F(CallTest, IntrinsicBody) {
  model_test::JavaClass math = defs_test::AddClass("java/lang/Math");
  model_test::JavaClass strict = defs_test::AddClass("java/lang/StrictMath");
  for (const char* name : {"sin", "cos", "tan", "atan", "log"}) {
    EXPECT_FALSE(opE::is_intrinsic(Method(math, name, pcK::std_types.longreal_type, {pcK::std_types.longreal_type}))) << name;
    EXPECT_FALSE(opE::is_intrinsic(Method(strict, name, pcK::std_types.longreal_type, {pcK::std_types.longreal_type}))) << name;
  }
  object_rec* sqrt = Method(math, "sqrt", pcK::std_types.longreal_type, {pcK::std_types.longreal_type});
  StartProcedure(sqrt);
  EXPECT_TRUE(opE::gen_intrinsic_body(P(), sqrt));
  ControlGraph::FinishNode(P());
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_sqrt float8 l0",
                          "o_ret float8 v0",
                      }));
}

// A removed method: the arguments for their effects, warning 340 with the
// qualified name, the run-time report, and the result type's zero.
TEST_F(CallTest, RemovedMethod) {
  object_rec* foo = Method(cls, "foo", pcK::std_types.longint_type, {pcK::std_types.longint_type});
  foo->xtags |= opE::xt_removed;
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  ir::Arg v = Value(Call(foo, {Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(i), Int(1))}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add int4 l1, #1:int4",
                          "o_call void0 proc2:R2A_RedundantMethod {16,18} proto 5",
                          "o_ret void0",
                      }));
  EXPECT_EQ(v.kind, ir::pk_intconst);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].number, opE::warn_removedMethod);
  EXPECT_EQ(errors->messages[0].args, (std::vector<std::string>{"pkg/Main.foo(I)I"}));
}

// Under "dynlink_natives" a native with index 2 of a class with 11 virtual
// slots is called through the descriptor word at 0x9C + 4 * 13.
TEST_F(CallTest, DynamicallyLinkedNative) {
  object_rec* n = Method(cls, "nat", pcK::std_types.void_type, {}, true, 2);
  n->mode = pcK::ob_eproc;
  n->xtags |= pcK::xtag_native;
  xiEnv::config->NewOption(nc::Chars("dynlink_natives"), true, -1);
  Value(Call(n, {}));
  xiEnv::config->SetOption(nc::Chars("dynlink_natives"), false);
  ir::Triade* call = First(ir::o_call);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->params[0]->kind, ir::pk_var);
  std::vector<std::string> lines = Triads();
  ASSERT_GE(lines.size(), 4u);
  // The class's own descriptor lies 8 bytes into its descriptor local.
  EXPECT_EQ(lines[2], "v2 = o_loadmem ref4 &l1+216 {4}");
}

// The two String.indexOf forms with a String argument carry call flags 14
// and 15; indexOf(int) does not.
TEST_F(CallTest, IndexOfFlags) {
  model_test::JavaClass str = defs_test::AddClass("java/lang/String");
  str.record->obj->name = nc::StrOf("java/lang/String");
  object_rec* s = Local("s", str.pointer, true);
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  object_rec* byString = Method(str, "indexOf", pcK::std_types.longint_type, {str.pointer, pcK::std_types.longint_type}, false, 3);
  object_rec* byChar = Method(str, "indexOf", pcK::std_types.longint_type, {pcK::std_types.longint_type}, false, 4);
  Value(Invoke(Use(s), byString, {Use(s), Use(i)}));
  Value(Invoke(Use(s), byChar, {Use(i)}));
  std::vector<ir::Triade*> calls;
  for (ir::Triade* t = P().nodes[0].first; t != nullptr; t = t->next)
    if (t->op == ir::o_call) calls.push_back(t);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]->flags & opE::cf_indexOf, opE::cf_indexOf);
  EXPECT_EQ(calls[1]->flags & opE::cf_indexOf, 0u);
}

// A call through an interface reference takes the method table from the
// reference's high word and the method at 4 * slot of it.
TEST_F(CallTest, InterfaceCall) {
  model_test::JavaClass intf = defs_test::AddClass("pkg/I");
  intf.record->obj->xtags |= pcK::xtag_interface;
  intf.module->xtags |= pcK::xtag_interface;
  struct_rec* fake = defs_test::TypeOf(pcK::ty_longlongint, nullptr, 0, 3);
  fake->obj = intf.record->obj;
  object_rec* run = Method(intf, "run", pcK::std_types.void_type, {}, false, 2);
  object_rec* r = Local("r", fake, true);
  Value(Invoke(Use(r), run, {}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_cast int8>ref4 l1",
                          "o_chknil ref4 v0 {0,18}",
                          "v1 = o_hiword int8>ref4 l1",
                          "v2 = o_add ref4 v1, #8:int4",
                          "v3 = o_loadmem ref4 v2 {4}",
                          "o_call void0 v3, l0, v0 {8,18,23,26} proto 5",
                          "o_ret void0",
                      }));
}

}  // namespace
