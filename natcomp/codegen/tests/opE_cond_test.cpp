// Conditions, boolean values and conditional expressions.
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

class CondTest : public ExprTest {
protected:
  // Translates the condition into two fresh nodes T and F.
  void Cond(node_rec* c) {
    t = ControlGraph::AddNode(P());
    f = ControlGraph::AddNode(P());
    opE::gen_cond(P(), c, t, f);
    EXPECT_EQ(P().currentNode, ir::kNoNode);
  }
  // The successors of node n in arc order.
  std::vector<std::int32_t> Succs(std::int32_t n) {
    const ir::NodeType& node = P().nodes[static_cast<std::size_t>(n)];
    return {node.succs.begin(), node.succs.begin() + node.nSucc};
  }
  // Ends T and F so that the graph verifies.
  void EndBoth() {
    for (std::int32_t n : {t, f}) {
      P().currentNode = n;
      opE::gen_ret_void(P(), xiEnv::nullPos);
    }
    ControlGraph::FinishNode(P());
  }
  std::int32_t t = 0, f = 0;
};

// Every relation from o_ifeq and o_ifle: operands and arcs exchanged as the
// table says; the first arc is taken when the triad's relation holds.
TEST_F(CondTest, ComparisonTable) {
  struct Row {
    std::uint8_t sub;
    std::uint8_t op;
    bool swapped;
    bool exchanged;
  };
  const Row rows[] = {
      {pcK::sb_equ, ir::o_ifeq, false, false}, {pcK::sb_neq, ir::o_ifeq, false, true},
      {pcK::sb_leq, ir::o_ifle, false, false}, {pcK::sb_gtr, ir::o_ifle, false, true},
      {pcK::sb_geq, ir::o_ifle, true, false},  {pcK::sb_lss, ir::o_ifle, true, true},
  };
  object_rec* a = Local("a", pcK::std_types.longint_type);
  object_rec* b = Local("b", pcK::std_types.longint_type);
  for (const Row& row : rows) {
    P().currentNode = ControlGraph::AddNode(P());
    std::int32_t n = P().currentNode;
    Cond(Bin(row.sub, Bool(), Use(a), Use(b)));
    ir::Triade* br = P().nodes[static_cast<std::size_t>(n)].last;
    EXPECT_EQ(br->op, row.op) << int(row.sub);
    EXPECT_EQ(br->params[0]->index, row.swapped ? 1 : 0);
    EXPECT_EQ(br->params[1]->index, row.swapped ? 0 : 1);
    EXPECT_EQ(Succs(n), (row.exchanged ? std::vector<std::int32_t>{f, t} : std::vector<std::int32_t>{t, f}));
    EXPECT_EQ(br->flags & opE::tf_floatSense, 0u);
    EndBoth();
  }
  Dump();
}

// Floating comparisons: flag 17 when exactly one of the unordered mark and
// the arc exchange holds.
TEST_F(CondTest, FloatingSense) {
  object_rec* x = Local("x", pcK::std_types.longreal_type);
  object_rec* y = Local("y", pcK::std_types.longreal_type);
  struct Row {
    std::uint8_t sub;
    bool unordered;
    bool flagged;
  };
  const Row rows[] = {{pcK::sb_gtr, false, true}, {pcK::sb_gtr, true, false}, {pcK::sb_leq, false, false},
                      {pcK::sb_leq, true, true},  {pcK::sb_neq, false, true}, {pcK::sb_equ, true, true}};
  for (const Row& row : rows) {
    P().currentNode = ControlGraph::AddNode(P());
    std::int32_t n = P().currentNode;
    node_rec* c = Bin(row.sub, Bool(), Use(x), Use(y));
    if (row.unordered) c->nflags |= opE::nf_unordered;
    Cond(c);
    EXPECT_EQ((P().nodes[static_cast<std::size_t>(n)].last->flags & opE::tf_floatSense) != 0, row.flagged);
    EndBoth();
  }
  Dump();
}

// A conditional and: the left branch ends its node, the right one is placed
// in a new node reached by the left's true arc; a negation exchanges T and F.
TEST_F(CondTest, ConditionalChains) {
  object_rec* a = Local("a", pcK::std_types.longint_type);
  object_rec* b = Local("b", pcK::std_types.longint_type);
  std::int32_t start = P().currentNode;
  node_rec* both = Bin(pcK::sb_cand, Bool(), Bin(pcK::sb_equ, Bool(), Use(a), Int(1)),
                       Bin(pcK::sb_equ, Bool(), Use(b), Int(2)));
  Cond(Un(pcK::su_not, Bool(), both));
  std::vector<std::int32_t> s = Succs(start);
  ASSERT_EQ(s.size(), 2u);
  std::int32_t m = s[0];
  EXPECT_EQ(s[1], t);  // left false: the negation's true node
  EXPECT_EQ(Succs(m), (std::vector<std::int32_t>{f, t}));
  EXPECT_EQ(Count(ir::o_not), 0);

  P().currentNode = ControlGraph::AddNode(P());
  EndBoth();
  std::int32_t n = P().currentNode = ControlGraph::AddNode(P());
  node_rec* either = Bin(pcK::sb_cor, Bool(), Bin(pcK::sb_lss, Bool(), Use(a), Int(1)),
                         Bin(pcK::sb_lss, Bool(), Use(b), Int(2)));
  Cond(either);
  std::vector<std::int32_t> e = Succs(n);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1], t);      // exchanged arcs of a less-than: true second
  std::int32_t m2 = e[0];  // left false: the right operand's node
  EXPECT_EQ(Succs(m2), (std::vector<std::int32_t>{f, t}));
  EndBoth();
  Dump();
}

// A boolean variable as a condition is compared with FALSE, equal to F.
TEST_F(CondTest, ValueTest) {
  object_rec* flag = Local("flag", Bool());
  std::int32_t n = P().currentNode;
  Cond(Use(flag));
  EXPECT_EQ(Succs(n), (std::vector<std::int32_t>{f, t}));
  EndBoth();
  EXPECT_EQ(Triads(), (Lines{"o_ifeq int1 l0, #0:int1", "o_ret void0", "o_ret void0"}));
}

// Interface references (fake objects, 8 bytes) are compared as references.
TEST_F(CondTest, FakeObjectComparison) {
  model_test::JavaClass i = defs_test::AddClass("pkg/I");
  i.record->obj->xtags |= pcK::xtag_interface;
  struct_rec* fake = pcK::NewStruct(pcK::ty_longlongint);
  fake->obj = i.record->obj;
  ASSERT_TRUE(pcK::IsFakeObjectType(fake));
  object_rec* p = Local("p", fake);
  object_rec* q = Local("q", fake);
  Cond(Bin(pcK::sb_equ, Bool(), Use(p), Use(q)));
  EndBoth();
  EXPECT_EQ(Triads(), (Lines{"v0 = o_cast int8>ref4 l0", "v1 = o_cast int8>ref4 l1", "o_ifeq ref4 v0, v1",
                             "o_ret void0", "o_ret void0"}));
}

// A comparison as a value: a join with a fi of 1 and 0; the invert request
// exchanges the true and false nodes.
TEST_F(CondTest, BooleanValues) {
  object_rec* a = Local("a", pcK::std_types.longint_type);
  ir::Arg v = Value(Bin(pcK::sb_lss, Bool(), Use(a), Int(5)));
  EXPECT_EQ(v.kind, ir::pk_var);
  ir::Triade* fi = P().vars[static_cast<std::size_t>(v.index)].def;
  EXPECT_EQ(fi->op, ir::o_fi);
  EXPECT_EQ(fi->resClass, ir::tc_int);
  EXPECT_EQ(fi->resSize, 1);
  ir::Arg w = Value(Un(pcK::su_not, Bool(), Bin(pcK::sb_lss, Bool(), Use(a), Int(5))));
  EXPECT_EQ(Count(ir::o_not), 0);
  EXPECT_EQ(Triads(), (Lines{
                          "o_ifle int4 #5:int4, l0",
                          "o_goto void0",
                          "o_goto void0",
                          "v0 = fi int1 #1:int1, #0:int1",
                          "o_ifle int4 #5:int4, l0",
                          "o_goto void0",
                          "o_goto void0",
                          "v1 = fi int1 #1:int1, #0:int1",
                          "o_ret void0",
                      }));
  // In the inverted value a < 5 leads to the fi's FALSE operand: the second
  // arc, where o_ifle(5, a) does not hold.
  ir::Triade* second = P().vars[static_cast<std::size_t>(w.index)].def;
  const ir::NodeType& join = P().nodes[static_cast<std::size_t>(second->node)];
  std::int32_t falseNode = join.preds[1];
  std::int32_t cmpNode = P().nodes[static_cast<std::size_t>(falseNode)].preds[0];
  EXPECT_EQ(P().nodes[static_cast<std::size_t>(cmpNode)].succs[1], falseNode);
}

// Conditional expressions: a fi of the two values; a branch that ends in a
// jump (a throw) gives no fi and the other branch's value.
TEST_F(CondTest, ConditionalExpressions) {
  object_rec* a = Local("a", pcK::std_types.longint_type);
  node_rec* c = Bin(pcK::sb_gtr, Bool(), Use(a), Int(0));
  node_rec* e = Node(pcK::nd_if, 0, pcK::std_types.longint_type, c, Node(pcK::nd_pair, 0, nullptr, Use(a), Int(7)));
  ir::Arg v = Value(e);
  EXPECT_EQ(P().vars[static_cast<std::size_t>(v.index)].def->op, ir::o_fi);

  node_rec* c2 = Bin(pcK::sb_gtr, Bool(), Use(a), Int(1));
  node_rec* thrown = Node(pcK::nd_throw, 0, pcK::std_types.void_type);
  node_rec* e2 = Node(pcK::nd_if, 0, pcK::std_types.longint_type, c2,
                      Node(pcK::nd_pair, 0, nullptr, Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(a), Int(1)), thrown));
  ir::Arg w = Value(e2);
  ASSERT_EQ(w.kind, ir::pk_var);
  EXPECT_EQ(P().vars[static_cast<std::size_t>(w.index)].def->op, ir::o_add);
  EXPECT_EQ(Count(ir::o_fi), 1);
  ASSERT_EQ(expr_test::statements.size(), 1u);
  EXPECT_EQ(expr_test::statements[0], thrown);

  node_rec* void_if = Node(pcK::nd_if, 0, pcK::std_types.longint_type, c2, Node(pcK::nd_pair, 0, nullptr, thrown, thrown));
  void_if->type = pcK::std_types.void_type;
  EXPECT_THROW(opE::gen_cond_expr(P(), void_if, 0, w), nc::InternalFailure);
  P().currentNode = ControlGraph::AddNode(P());
  Dump();
}

// Equality of values that are not register-sized has no translation (no
// run-time routine compares blocks): an internal failure.
TEST_F(CondTest, BlockEqualityIsRejected) {
  struct_rec* arr = defs_test::TypeOf(pcK::ty_array, pcK::std_types.longint_type, 3);
  object_rec* a = Local("a", arr, true);
  object_rec* b = Local("b", arr, true);
  try {
    Cond(Bin(pcK::sb_equ, Bool(), Use(a), Use(b)));
    ADD_FAILURE() << "a block equality was translated";
  } catch (const nc::InternalFailure& e) {
    EXPECT_EQ(e.source(), "opE_cond.cpp") << e.what();
  }
  EXPECT_EQ(Count(ir::o_call), 0);
}

// A comparison whose address is asked for is kept in a temporary.
TEST_F(CondTest, ComparisonAddresses) {
  object_rec* a = Local("a", pcK::std_types.longint_type, true);
  ir::Arg r = Value(Bin(pcK::sb_equ, Bool(), Use(a), Int(0)), opDef::rq_address);
  ASSERT_EQ(r.kind, ir::pk_addr);
  EXPECT_EQ(P().locals[static_cast<std::size_t>(r.index)].size, 1);
  ir::Triade* last = P().nodes[static_cast<std::size_t>(P().currentNode)].last;
  EXPECT_EQ(last->op, ir::o_assign);
  EXPECT_EQ(last->res, r.index);
  Dump();
}

TEST_F(CondTest, Errors) {
  object_rec* a = Local("a", pcK::std_types.longint_type);
  EXPECT_THROW(Cond(Bin(pcK::sb_lss, Bool(), Int(1, pcK::std_types.ZZ_type), Int(2, pcK::std_types.ZZ_type))),
               nc::InternalFailure);
  P().currentNode = ControlGraph::AddNode(P());
  EXPECT_THROW(Cond(Bin(pcK::sb_xor, Bool(), Use(a), Use(a))), nc::InternalFailure);
  P().currentNode = ControlGraph::AddNode(P());
  EXPECT_THROW(Cond(Node(pcK::nd_while, 0, pcK::std_types.void_type)), nc::InternalFailure);
  P().currentNode = ControlGraph::AddNode(P());
  EXPECT_THROW(Cond(Un(pcK::su_is, Bool(), Use(a))), nc::InternalFailure);
}

}  // namespace
