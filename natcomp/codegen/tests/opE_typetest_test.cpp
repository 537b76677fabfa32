// Class tests against a hierarchy ten classes deep, type guards, and
// method-identity tests.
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

class TypeTest : public CallTest {
protected:
  void SetUp() override {
    CallTest::SetUp();
    for (int level = 0; level < 10; ++level) {
      std::string name = level == 0 ? "java/lang/Object" : "pkg/C" + std::to_string(level);
      chain.push_back(defs_test::AddClass(name.c_str()));
      chain.back().record->len = level;
      if (level > 0) chain.back().record->base = chain[static_cast<std::size_t>(level - 1)].record;
    }
  }
  // `o instanceof C` as a boolean value.
  node_rec* InstanceOf(node_rec* o, const model_test::JavaClass& c) {
    node_rec* n = Un(pcK::su_is, Bool(), o);
    n->obj = c.pointer->obj;
    return n;
  }
  std::vector<model_test::JavaClass> chain;
};

// The root class: no test, a goto.
TEST_F(TypeTest, Levels) {
  object_rec* o = Local("o", chain[0].pointer, true);
  Value(InstanceOf(Use(o), chain[0]));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_goto void0",
                          "o_goto void0",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "o_goto void0",
                          "v2 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
}

// Level 3: the base-class word at 80 + 12.
TEST_F(TypeTest, Level3) {
  object_rec* o = Local("o", chain[0].pointer, true);
  Value(InstanceOf(Use(o), chain[3]));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_goto void0",
                          "o_goto void0",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "v2 = o_add ref4 v1, #92:int4",
                          "v3 = o_loadmem ref4 v2 {4}",
                          "o_ifeq ref4 v3, &l2+0",
                          "v4 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
}

// Level 9: the level word compared first, then the table at 108.
TEST_F(TypeTest, Level9) {
  object_rec* o = Local("o", chain[0].pointer, true);
  Value(InstanceOf(Use(o), chain[9]));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_goto void0",
                          "o_goto void0",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "v2 = o_add ref4 v1, #80:int4",
                          "v3 = o_loadmem unsg4 v2 {4}",
                          "o_ifle unsg4 #9:unsg4, v3",
                          "v4 = o_add ref4 v1, #108:int4",
                          "v5 = o_loadmem ref4 v4 {4}",
                          "v6 = o_add ref4 v5, #8:int4",
                          "v7 = o_loadmem ref4 v6 {4}",
                          "o_ifeq ref4 v7, &l2+0",
                          "v8 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
}

// A class tested by its exact descriptor compares the descriptor itself;
// the null literal goes straight to failure.
TEST_F(TypeTest, ExactAndNull) {
  object_rec* o = Local("o", chain[0].pointer, true);
  chain[4].record->obj->xtags |= 0x10;
  Value(InstanceOf(Use(o), chain[4]));
  Value(InstanceOf(Null(), chain[4]));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_goto void0",
                          "o_goto void0",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "o_ifeq ref4 v1, &l2+0",
                          "v2 = fi int1 #1:int1, #0:int1",
                          "o_goto void0",
                          "o_goto void0",
                          "o_goto void0",
                          "v3 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
}

// A removed class: warning 341 and failure.
TEST_F(TypeTest, RemovedClass) {
  object_rec* o = Local("o", chain[0].pointer, true);
  chain[5].module->xtags |= opE::xt_removed;
  Value(InstanceOf(Use(o), chain[5]));
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_goto void0",
                          "o_goto void0",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "o_goto void0",
                          "v2 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].number, opE::warn_removedInstanceof);
  EXPECT_EQ(errors->messages[0].args, (std::vector<std::string>{"pkg/C5"}));
}

// A checked type guard lets null through and calls R2A_IllegalCast on failure.
TEST_F(TypeTest, Guard) {
  object_rec* o = Local("o", chain[0].pointer, true);
  node_rec* g = Node(pcK::nd_guard, 0, chain[2].pointer, Use(o));
  g->nflags |= opE::nf_check;
  Value(g);
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifeq ref4 l1, #0:ref4",
                          "o_ret void0",
                          "o_call void0 proc2:R2A_IllegalCast, l1 {0,8,16,18} proto 5",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "v2 = o_add ref4 v1, #88:int4",
                          "v3 = o_loadmem ref4 v2 {4}",
                          "o_ifeq ref4 v3, &l2+0",
                      }));
}

// Vector.size of another library: the slot word compared with the run-time
// library's critical-methods entry 1.
TEST_F(TypeTest, MethodIdentity) {
  model_test::JavaClass vec = defs_test::AddClass("java/util/Vector");
  object_rec* size = Method(vec, "size", pcK::std_types.longint_type, {}, false, 7);
  object_rec* v = Local("v", vec.pointer, true);
  // The method lives in a library other than the one being built.
  std::uint32_t savedWord = opAttrs::target.option_word;
  opAttrs::target.option_word |= opAttrs::ow_usedll;
  opAttrs::set_ext_name(vec.module, "jre.dll");
  node_rec* test = Node(pcK::nd_unary, pcK::su_method_is, Bool(), Use(v), TypeNode(size->type));
  std::int32_t t = ControlGraph::AddNode(P());
  std::int32_t f = ControlGraph::AddNode(P());
  opE::gen_cond(P(), test, t, f);
  ir::Arg r;
  opE::join_bool_value(P(), xiEnv::nullPos, t, f, r);
  opAttrs::target.option_word = savedWord;
  EXPECT_EQ(Triads(), (Lines{
                          "o_chknil ref4 l1 {0,18}",
                          "v0 = o_add ref4 l1, #-4:int4",
                          "v1 = o_loadmem ref4 v0 {4}",
                          "v2 = o_add ref4 v1, #184:int4",
                          "v3 = o_loadmem ref4 v2 {4}",
                          "v4 = o_loadmem ref4 &l2+4 {4}",
                          "o_ifeq ref4 v3, v4",
                          "o_goto void0",
                          "o_goto void0",
                          "v5 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
}

}  // namespace
