// Standard procedures: allocation on the heap and the stack, string
// concatenation, interface and array tests through the run-time library,
// error throws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/tests/CallFixture.h"
#include "natcomp/ir/tests/TriadRunner.h"

namespace {

using call_test::CallTest;
using pcK::node_rec;
using pcK::object_rec;
using pcK::struct_rec;
using Lines = std::vector<std::string>;

// new int[n], new int[5], new int[-1]: flag 0 unless the length is a
// constant of at least 0.
TEST_F(CallTest, ArrayAllocation) {
  struct_rec* ints = JavaArray(pcK::std_types.longint_type);
  object_rec* n = Local("n", pcK::std_types.longint_type, true);
  Value(Sproc(pcK::sp_jnew, ints, {Use(n)}));
  Value(Sproc(pcK::sp_jnew, ints, {Int(5)}));
  Value(Sproc(pcK::sp_jnew, ints, {Int(-1)}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_newarr ref4 #0:ref4, spec:type5, #1:int4, l2 {0,14,18}",
                          "v1 = o_newarr ref4 #0:ref4, spec:type5, #1:int4, #5:int4 {14,18}",
                          "v2 = o_newarr ref4 #0:ref4, spec:type5, #1:int4, #-1:int4 {0,14,18}",
                          "o_ret void0",
                      }));
}

// new int[a + 1][b + 2]: the second length's triads first.
TEST_F(CallTest, MultiArrayAllocation) {
  struct_rec* ints2 = JavaArray(JavaArray(pcK::std_types.longint_type));
  ints2->base->len = 2;
  object_rec* a = Local("a", pcK::std_types.longint_type, true);
  object_rec* b = Local("b", pcK::std_types.longint_type, true);
  Value(Sproc(pcK::sp_jnew, ints2, {Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(a), Int(1)),
                                    Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(b), Int(2))}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add int4 l2, #2:int4",
                          "v1 = o_add int4 l3, #1:int4",
                          "v2 = o_newarr ref4 #0:ref4, spec:type5, #2:int4, v1, v0 {0,14,18}",
                          "o_ret void0",
                      }));
}

// new of a class: flag 14; of a class that still needs its class
// initialiser: flag 20 and neither 14 nor 15.
TEST_F(CallTest, ObjectAllocation) {
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  k.module->xtags |= 0x4000;  // a class with a static initialiser
  Value(Sproc(pcK::sp_jnew, cls.pointer, {}));
  Value(Sproc(pcK::sp_jnew, k.pointer, {}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_new ref4 #0:ref4, spec:pkg/Main {14,18}",
                          "v1 = o_new ref4 #0:ref4, spec:pkg/K {18,20}",
                          "o_ret void0",
                      }));
}

// A stack-allowed new int[n]: the length compared unsigned with 512 (a
// negative length takes the heap path, which raises the exception), the
// area of n * 4 + 24 bytes, the header, the cleared elements, the heap
// allocation on the other path and a fi of both.
TEST_F(CallTest, StackArray) {
  struct_rec* ints = JavaArray(pcK::std_types.longint_type);
  object_rec* n = Local("n", pcK::std_types.longint_type, true);
  node_rec* alloc = Sproc(pcK::sp_jnew, ints, {Use(n)});
  alloc->nflags |= opE::nf_stackAlloc;
  Value(alloc);
  EXPECT_TRUE(P().needsFrame);
  EXPECT_EQ(Triads(), (Lines{
                          "v1 = o_cast int4>unsg4 l2",
                          "o_ifle unsg4 v1, #512:unsg4",
                          "v2 = o_mul int4 l2, #4:int4",
                          "v3 = o_add int4 v2, #24:int4",
                          "v4 = o_alloca ref4 v3",
                          "v5 = o_add ref4 v4, #8:int4",
                          "v6 = o_add ref4 v5, #-8:int4",
                          "o_storemem unsg4 v6, #0:unsg4 {10}",
                          "v7 = o_add ref4 v5, #-4:int4",
                          "o_storemem ref4 v7, &l3+0 {10}",
                          "v8 = o_add ref4 v5, #4:int4",
                          "o_storemem int4 v8, #65542:int4 {10}",
                          "v9 = o_add ref4 v5, #8:int4",
                          "o_storemem int4 v9, l2 {10}",
                          "v10 = o_add ref4 v5, #12:int4",
                          "o_storemem ref4 v10, &l1+0 {10}",
                          "o_storemem int4 v5, #0:int4 {10}",
                          "v11 = o_add ref4 v5, #16:int4",
                          "o_clear void0 v11, v2",
                          "o_goto void0",
                          "v0 = o_newarr ref4 #0:ref4, spec:type5, #1:int4, l2 {0,14}",
                          "o_goto void0",
                          "v12 = fi ref4 v5, v0",
                          "o_ret void0",
                      }));
}

// s + i + c + f with locals: last to first, format "sicf", the float's
// bits as an int.
TEST_F(CallTest, ConcatStable) {
  model_test::JavaClass str = defs_test::AddClass("java/lang/String");
  object_rec* s = Local("s", str.pointer, true);
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  object_rec* f = Local("f", pcK::std_types.real_type, true);
  object_rec* c = Local("c", pcK::std_types.uchar_type, true);
  Value(Sproc(pcK::sp_strconcat, str.pointer, {Use(s), Use(i), Use(c), Use(f)}));
  EXPECT_EQ(Triads(), (Lines{
                          "v1 = o_cast float4>int4 l2",
                          "v2 = o_conv unsg2>unsg4 l3",
                          "v0 = o_call ref4 proc2:JR_StrConcat, l0, &l1+0, l5, l4, v2, v1 {18} proto 5",
                          "o_ret void0",
                      }));
  ir::Triade* call = First(ir::o_call);
  EXPECT_EQ(StringConst(call->params[2]), std::string("sicf\0", 5));
}

// s + o + g(): first to last, o converted by JR_String_valueOf right after
// its own evaluation, format "sss".
TEST_F(CallTest, ConcatUnstable) {
  model_test::JavaClass str = defs_test::AddClass("java/lang/String");
  object_rec* s = Local("s", str.pointer, true);
  object_rec* o = Local("o", cls.pointer, true);
  object_rec* g = Method(cls, "g", str.pointer, {});
  node_rec* call = Call(g, {});
  call->nflags |= opE::nf_sideEffects;
  Value(Sproc(pcK::sp_strconcat, str.pointer, {Use(s), Use(o), call}));
  EXPECT_EQ(Triads(), (Lines{
                          "v1 = o_call ref4 proc3:JR_String_valueOf, l0, l3 {18,23,26} proto 6",
                          "v2 = o_call ref4 proc4:g, l0 {8,18,23,26} proto 7",
                          "v0 = o_call ref4 proc2:JR_StrConcat, l0, &l1+0, l2, v1, v2 {18} proto 5",
                          "o_ret void0",
                      }));
  ir::Triade* concat = nullptr;
  for (ir::Triade* t = P().nodes[0].first; t != nullptr; t = t->next)
    if (t->op == ir::o_call && t->params.size() == 6) concat = t;
  ASSERT_NE(concat, nullptr);
  EXPECT_EQ(StringConst(concat->params[2]), std::string("sss\0", 4));
}

// o + j: every operand after the object is stable, the format keeps "o".
TEST_F(CallTest, ConcatObjectKept) {
  model_test::JavaClass str = defs_test::AddClass("java/lang/String");
  object_rec* o = Local("o", cls.pointer, true);
  object_rec* j = Local("j", pcK::std_types.longint_type, true);
  Value(Sproc(pcK::sp_strconcat, str.pointer, {Use(o), Use(j)}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_call ref4 proc2:JR_StrConcat, l0, &l1+0, l3, l2 {18} proto 5",
                          "o_ret void0",
                      }));
  EXPECT_EQ(StringConst(First(ir::o_call)->params[2]), std::string("oi\0", 3));
}

// Interface casts and tests, and instanceof String[], through the run-time
// library.
TEST_F(CallTest, RuntimeTests) {
  model_test::JavaClass intf = defs_test::AddClass("pkg/I");
  model_test::JavaClass str = defs_test::AddClass("java/lang/String");
  object_rec* o = Local("o", cls.pointer, true);
  Value(Sproc(pcK::sp_icast, intf.pointer, {Use(o), TypeNode(intf.pointer)}));
  Value(Sproc(pcK::sp_iinstof, Bool(), {Use(o), TypeNode(intf.pointer)}));
  Value(Sproc(pcK::sp_ainstof, Bool(), {Use(o), Int(1), TypeNode(str.pointer)}));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_call int8 proc2:R2A_2InterfCast, l1, &l2+0 {14,18} proto 5",
                          "v1 = o_call int1 proc3:R2A_InterfIS, l1, &l2+0 {14,15,18} proto 6",
                          "v2 = o_call int1 proc4:R2A_ArrayIS, l1, #1:int4, &l3+0 {14,15,18} proto 7",
                          "o_ret void0",
                      }));
}

// x instanceof int[]: inline, the primitive-array class and the element
// descriptor at +12; null fails.
TEST_F(CallTest, PrimitiveArrayTests) {
  object_rec* o = Local("o", cls.pointer, true);
  Value(Sproc(pcK::sp_ainstof, Bool(), {Use(o), Int(1), TypeNode(pcK::std_types.longint_type)}));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_goto void0",
                          "o_goto void0",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "o_ifeq ref4 v1, &l2+0",
                          "v2 = o_add ref4 l1, #12:int4",
                          "v3 = o_loadmem ref4 v2 {4}",
                          "o_ifeq ref4 v3, &l3+0",
                          "v4 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
}

// (int[][]) x: the reference-array class, the level word at +4, the
// element descriptor; a failing object reaches R2A_IllegalCast, null passes.
TEST_F(CallTest, PrimitiveArrayCast) {
  object_rec* o = Local("o", cls.pointer, true);
  Value(Sproc(pcK::sp_arrcast, JavaArray(JavaArray(pcK::std_types.longint_type)), {Use(o), Int(2), TypeNode(pcK::std_types.longint_type)}));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_ret void0",
                          "o_call void0 proc2:R2A_IllegalCast, l1 {0,8,16,18} proto 5",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "o_ifeq ref4 v1, &l2+0",
                          "v2 = o_add ref4 l1, #4:int4",
                          "v3 = o_loadmem unsg4 v2 {4}",
                          "o_ifeq unsg4 v3, #131078:unsg4",
                          "v4 = o_add ref4 l1, #12:int4",
                          "v5 = o_loadmem ref4 v4 {4}",
                          "o_ifeq ref4 v5, &l3+0",
                      }));
}

// Error throws end their node with flags {0, 8, 16}; a trap code too.
TEST_F(CallTest, ErrorThrows) {
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  Value(Sproc(pcK::sp_noclassdeffound, k.pointer, {TypeNode(k.pointer)}));
  ControlGraph::StartNewNode(P());
  Value(Sproc(pcK::sp_nosuchmethod, pcK::std_types.longint_type, {}));
  ControlGraph::StartNewNode(P());
  Value(Sproc(pcK::sp_classcastexc, k.pointer, {TypeNode(k.pointer)}));
  ControlGraph::StartNewNode(P());
  opE::gen_trap_code(P(), 2, xiEnv::nullPos);
  ControlGraph::StartNewNode(P());
  EXPECT_EQ(Triads(), (Lines{
                          "o_call void0 proc2:R2A_NoClassDefFoundError, &l1+0 {0,8,16,18} proto 5",
                          "o_call void0 proc3:R2A_NoSuchMethodError {0,8,16,18} proto 6",
                          "o_call void0 proc4:JR_ThrowClassCastException, spec:pkg/K {0,8,16,18} proto 7",
                          "o_trap int4 #2:int4 {0,8,18}",
                          "o_ret void0",
                      }));
  ASSERT_EQ(Count(ir::o_call), 3);
  EXPECT_EQ(StringConst(First(ir::o_call)->params[1]), std::string("pkg/K\0", 6));
}

// The interface reference of an object: its descriptor's interface tables
// at 0x74, the table at 4 * the interface's position, joined with the
// object; a null object gives the 64-bit 0.
TEST_F(CallTest, InterfaceReference) {
  model_test::JavaClass intf = defs_test::AddClass("pkg/I");
  intf.record->obj->xtags |= pcK::xtag_interface;
  struct_rec* fake = defs_test::TypeOf(pcK::ty_longlongint, nullptr, 0, 3);
  fake->obj = intf.record->obj;
  object_rec* o = Local("o", cls.pointer, true);
  ir::Arg none = Value(Sproc(pcK::sp_lighticast, fake, {Null(), TypeNode(intf.pointer), TypeNode(cls.pointer)}));
  EXPECT_EQ(none.kind, ir::pk_intconst);
  EXPECT_EQ(none.size, 8);
  Value(Sproc(pcK::sp_lighticast, fake, {Use(o), TypeNode(intf.pointer), TypeNode(cls.pointer)}));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_goto void0",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "v2 = o_add ref4 v1, #116:int4",
                          "v3 = o_loadmem ref4 v2 {4}",
                          "v4 = o_add ref4 v3, #12:int4",
                          "v5 = o_loadmem ref4 v4 {4}",
                          "v6 = o_pair ref4>int8 l1, v5",
                          "o_goto void0",
                          "v7 = fi int8 v6, #0:int8",
                          "o_ret void0",
                      }));
}

// The stack form of new int[n] run: a short array on the stack with its
// header, a long one and a negative length on the heap, where the run-time
// library raises NegativeArraySizeException.
TEST_F(CallTest, StackArrayRuns) {
  struct_rec* ints = JavaArray(pcK::std_types.longint_type);
  object_rec* n = Local("n", pcK::std_types.longint_type, true);
  node_rec* alloc = Sproc(pcK::sp_jnew, ints, {Use(n)});
  alloc->nflags |= opE::nf_stackAlloc;
  ir::Arg v = Value(alloc);
  std::int32_t exitNode = ControlGraph::AddNode(P());
  opE::gen_return(P(), ints, xiEnv::nullPos, v, exitNode, false);
  ControlGraph::FinishNode(P());
  ControlGraph::SwitchNode(P(), exitNode);
  Dump();
  ir::Arg local;
  opDef::obj_arg(P(), xiEnv::nullPos, n, 0, local);
  using Runner = expr_test::TriadRunner;
  struct Case {
    std::int32_t length;
    std::int64_t stack, heap;
    const char* trap;
  };
  for (const Case& c : {Case{3, 3 * 4 + 24, 0, ""}, Case{512, 512 * 4 + 24, 0, ""}, Case{513, 0, 0x100, ""},
                        Case{-1, 0, 0, "negative"}}) {
    Runner r(P());
    r.SetLocal(local.index, Calc::CalcNewValue(c.length, ir::tc_int, 4));
    pcK::value_rec* a = r.Run();
    EXPECT_EQ(r.trap(), c.trap) << c.length;
    EXPECT_EQ(r.stack_used(), c.stack) << c.length;
    EXPECT_EQ(r.heap_used(), c.heap) << c.length;
    if (c.stack == 0) continue;
    std::int64_t obj = Calc::CalcReadInt(nc::Nil(a), 4);
    EXPECT_EQ(obj, Runner::kStackArea + 8);
    EXPECT_EQ(Calc::CalcReadCard(nc::Nil(r.Peek(obj - 8)), 4), 0u);
    EXPECT_EQ(Calc::CalcReadInt(nc::Nil(r.Peek(obj + 4)), 4), (1 << 16) + 6);
    EXPECT_EQ(Calc::CalcReadInt(nc::Nil(r.Peek(obj + 8)), 4), c.length);
  }
}

}  // namespace
