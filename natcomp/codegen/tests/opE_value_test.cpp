// gen_value itself: the cached result, side effects and evaluation order,
// assignments per node, aggregates, sequences; labels, scopes and returns.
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

// A node reached twice yields the same value and no second set of triads.
TEST_F(ExprTest, TranslatedOnce) {
  object_rec* x = Local("x", pcK::std_types.longint_type);
  node_rec* sum = Bin(pcK::sb_mul, pcK::std_types.longint_type, Use(x), Use(x));
  ir::Arg a = Value(sum);
  ir::Arg b = Value(sum);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(Count(ir::o_mul), 1);
  EXPECT_TRUE(sum->nflags & opE::nf_translated);
  opE::clear_marks_tree(P(), sum);
  EXPECT_FALSE(sum->nflags & opE::nf_translated);
  Value(sum);
  EXPECT_EQ(Count(ir::o_mul), 2);
  Dump();
}

// Inside an operator with side effects a read of a static is captured
// before a later assignment changes it (s + (s = 5)); a front-end local is
// not captured; without the side-effect mark nothing is.
TEST_F(ExprTest, EvaluationOrderWithSideEffects) {
  object_rec* s = Static("s", pcK::std_types.longint_type, cls);
  object_rec* t = Local("t", pcK::std_types.longint_type, true);
  node_rec* own = EnterOwnBody();
  node_rec* sum = Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(s), Assign(s, Int(5)));
  sum->nflags |= opE::nf_sideEffects;
  ir::Arg v = Value(sum);
  node_rec* plain = Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(s), Use(t));
  Value(plain);
  node_rec* local = Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(t), Assign(t, Int(5)));
  local->nflags |= opE::nf_sideEffects;
  Value(local);
  EXPECT_FALSE(opE::side_effect_mode(P()));
  opE::clinit_leave(P(), own);
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_assign int4 l0",
                          "l0 = o_assign int4 #5:int4 {8}",
                          "v1 = o_add int4 v0, #5:int4",
                          "v2 = o_add int4 l0, l1",
                          "l1 = o_assign int4 #5:int4 {8}",
                          "v3 = o_add int4 l1, #5:int4",
                          "o_ret void0",
                      }));
  EXPECT_EQ(v.kind, ir::pk_var);
}

// 200 assignments in one expression spread over two flow-graph nodes: the
// 129th starts a new one.
TEST_F(ExprTest, AssignmentsPerNode) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  node_rec* e = Assign(x, Int(0));
  for (int k = 1; k < 200; ++k) e = Node(pcK::nd_replace, 0, pcK::std_types.longint_type, e, Assign(x, Int(k)));
  std::int32_t first = P().currentNode;
  Value(e);
  std::int32_t second = P().currentNode;
  EXPECT_NE(first, second);
  auto assigns = [&](std::int32_t n) {
    std::int32_t c = 0;
    for (ir::Triade* t = P().nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next)
      if (t->op == ir::o_assign) ++c;
    return c;
  };
  EXPECT_EQ(assigns(first), 128);
  EXPECT_EQ(assigns(second), 72);
  Dump();
}

// An array aggregate with a repeated element stores the element translated
// once at consecutive offsets; a record aggregate fills the base's fields
// first; an aggregate of another type reports error 1011 and is 1.
TEST_F(ExprTest, Aggregates) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  struct_rec* arr = defs_test::TypeOf(pcK::ty_array, pcK::std_types.longint_type, 4);
  node_rec* agg = Node(pcK::nd_aggregate, 0, arr);
  node_rec* first = Int(9);
  node_rec* rep = Node(pcK::nd_node, 0, pcK::std_types.longint_type, Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(x), Int(1)),
                       Int(3));
  first->next = rep;
  agg->l = first;
  ir::Arg v = Value(agg);
  EXPECT_EQ(v.kind, ir::pk_local);
  EXPECT_EQ(Triads(), (Lines{
                          "o_storemem int4 &l0+0, #9:int4",
                          "v0 = o_add int4 l1, #1:int4",
                          "o_storemem int4 &l0+4, v0",
                          "o_storemem int4 &l0+8, v0",
                          "o_storemem int4 &l0+12, v0",
                          "o_ret void0",
                      }));

  node_rec* wrong = Node(pcK::nd_aggregate, 0, pcK::std_types.longint_type);
  ir::Arg w = Value(wrong);
  EXPECT_EQ(w.kind, ir::pk_intconst);
  EXPECT_FALSE(wrong->nflags & opE::nf_translated);
  ASSERT_EQ(errors->messages.size(), 1u);
  EXPECT_EQ(errors->messages[0].number, 1011);

  node_rec* shortAgg = Node(pcK::nd_aggregate, 0, arr, Int(1));
  EXPECT_THROW(Value(shortAgg), nc::InternalFailure);

  // A temporary larger than 255 bytes keeps its size.
  struct_rec* big = defs_test::TypeOf(pcK::ty_array, pcK::std_types.longint_type, 100);
  node_rec* many = Node(pcK::nd_node, 0, pcK::std_types.longint_type, Int(5), Int(100));
  ir::Arg b = Value(Node(pcK::nd_aggregate, 0, big, many), opDef::rq_address);
  EXPECT_EQ(P().locals[static_cast<std::size_t>(b.index)].size, 400);
}

TEST_F(ExprTest, RecordAggregates) {
  struct_rec* base = defs_test::TypeOf(pcK::ty_record, nullptr, 0, 1);
  object_rec* a = model_test::NewObject(pcK::ob_field, "a");
  a->type = pcK::std_types.longint_type;
  a->host = base;
  base->members = a;
  base->obj = model_test::NewObject(pcK::ob_type, "B");
  base->obj->type = base;
  struct_rec* ext = defs_test::TypeOf(pcK::ty_record, nullptr, 0, 1);
  ext->base = base;
  object_rec* b = model_test::NewObject(pcK::ob_field, "b");
  b->type = pcK::std_types.integer_type;
  b->host = ext;
  ext->members = b;
  ext->obj = model_test::NewObject(pcK::ob_type, "E");
  ext->obj->type = ext;
  node_rec* first = Int(1);
  first->next = Int(2, pcK::std_types.integer_type);
  node_rec* agg = Node(pcK::nd_aggregate, 0, ext, first);
  Value(agg, opDef::rq_address);
  ir::Triade* s1 = First(ir::o_storemem);
  ASSERT_NE(s1, nullptr);
  EXPECT_EQ(s1->params[0]->offset, opDef::get_obj_info(&P(), a));
  EXPECT_EQ(s1->next->params[0]->offset, opDef::get_obj_info(&P(), b));
  EXPECT_EQ(s1->next->opSize, 2);
  Dump();
}

// Sequences: no values give the constant zero and no temporary; a 4-byte
// float is widened to 8 bytes.
TEST_F(ExprTest, Sequences) {
  node_rec* empty = Node(pcK::nd_sequence, 0, pcK::std_types.void_type);
  std::int32_t locals = P().nLocals;
  ir::Arg z = Value(empty, opDef::rq_address);
  EXPECT_EQ(z.kind, ir::pk_intconst);
  EXPECT_EQ(P().nLocals, locals);

  object_rec* f = Local("f", pcK::std_types.real_type, true);
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  node_rec* first = Use(f);
  first->next = Use(i);
  node_rec* seq = Node(pcK::nd_sequence, 0, pcK::std_types.void_type, first);
  EXPECT_EQ(opE::sequence_size(seq), 12);
  ir::Arg a = Value(seq, opDef::rq_address);
  EXPECT_EQ(a.kind, ir::pk_addr);
  EXPECT_EQ(P().locals[static_cast<std::size_t>(a.index)].size, 12);
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_conv float4>float8 l1",
                          "o_storemem float8 &l0+0, v0",
                          "o_storemem int4 &l0+8, l2",
                          "o_ret void0",
                      }));
  node_rec* bare = Node(pcK::nd_sequence, 0, pcK::std_types.void_type);
  EXPECT_THROW(Value(bare), nc::InternalFailure);
}

// Statements reached through an expression go to the statement translator.
TEST_F(ExprTest, StatementsInExpressions) {
  node_rec* stmt = Node(pcK::nd_sproc, pcK::sp_halt, pcK::std_types.void_type);
  ir::Arg v = Value(stmt);
  EXPECT_EQ(v.kind, ir::pk_none);
  ASSERT_EQ(expr_test::statements.size(), 1u);
  EXPECT_EQ(expr_test::statements[0], stmt);
  node_rec* call = Node(pcK::nd_call, 0, pcK::std_types.longint_type);
  EXPECT_THROW(Value(call), nc::InternalFailure);
  EXPECT_FALSE(opE::side_effect_mode(P()));
}

// The invert request: a constant is folded, a value gets an o_not; a
// negation only flips the request, so two of them make no triad.
TEST_F(ExprTest, InvertRequests) {
  node_rec* truth = Int(1, Bool());
  ir::Arg c = Value(truth, opDef::rq_complement);
  EXPECT_EQ(c.kind, ir::pk_intconst);
  EXPECT_TRUE(Calc::CalcIsZero(static_cast<pcK::value_rec*>(c.val), c.typeClass, c.size));
  object_rec* flag = Local("flag", Bool(), true);
  Value(Use(flag), opDef::rq_complement);
  ir::Arg twice = Value(Un(pcK::su_not, Bool(), Un(pcK::su_not, Bool(), Use(flag))));
  EXPECT_EQ(twice.kind, ir::pk_local);
  EXPECT_EQ(Triads(), (Lines{"v0 = o_not int1 l0", "o_ret void0"}));
}

// An assignment or compound assignment whose value is negated
// (!(x = y), !(x |= y), !(b[0] = y)) stores the value and answers its
// complement, computed after the store.
TEST_F(ExprTest, InvertedAssignments) {
  object_rec* x = Local("x", Bool(), true);
  object_rec* y = Local("y", Bool(), true);
  object_rec* b = Local("b", JavaArray(Bool()), true);
  ir::Arg set = Value(Assign(x, Use(y)), opDef::rq_complement);
  ir::Arg update = Value(Bin(pcK::sb_asor, Bool(), Use(x), Use(y)), opDef::rq_complement);
  ir::Arg element = Value(Un(pcK::su_not, Bool(), AssignTo(Elem(Use(b), Int(0), false), Use(y))));
  EXPECT_EQ(set.kind, ir::pk_var);
  EXPECT_EQ(update.kind, ir::pk_var);
  EXPECT_EQ(element.kind, ir::pk_var);
  EXPECT_EQ(Triads(), (Lines{
                          "l0 = o_assign int1 l1 {8}",
                          "v0 = o_not int1 l1",
                          "l0 = o_or int1 l0, l1",
                          "v1 = o_not int1 l0",
                          "v2 = o_add ref4 l2, #16:int4",
                          "v3 = o_add ref4 v2, #0:int4",
                          "o_storemem int1 v3, l1",
                          "v4 = o_not int1 l1",
                          "o_ret void0",
                      }));
}

// A Java element store a[i] = v computes the array and the index, then the
// value, then checks the array and the index and stores: a value that
// throws or writes the array variable goes before the checks.  An array
// variable that may change is read into a copy first; a plain value needs
// no reordering.
TEST_F(ExprTest, ElementStores) {
  object_rec* a = Local("a", JavaArray(pcK::std_types.longint_type), true);
  object_rec* i = Local("i", pcK::std_types.longint_type, true);
  object_rec* v = Local("v", pcK::std_types.longint_type, true);
  ir::Arg r = Value(AssignTo(Elem(Use(a), Use(i)), Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(v), Int(1))));
  EXPECT_EQ(r.kind, ir::pk_var);
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add int4 l2, #1:int4",
                          "o_chknil ref4 l0 {0,18}",
                          "v1 = o_add ref4 l0, #16:int4",
                          "o_chknil ref4 l0 {0,18}",
                          "v2 = o_add ref4 l0, #8:int4",
                          "v3 = o_loadmem int4 v2 {4}",
                          "o_chkgeu int4 l1, v3 {0,5,18}",
                          "v4 = o_mul int4 l1, #4:int4",
                          "v5 = o_add ref4 v1, v4",
                          "o_storemem int4 v5, v0",
                          "o_ret void0",
                      }));
  StartProcedure(method);
  object_rec* b = Local("b", JavaArray(pcK::std_types.longint_type));
  object_rec* w = Local("w", pcK::std_types.longint_type, true);
  Value(AssignTo(Elem(Use(b), Int(0)), Bin(pcK::sb_plus, pcK::std_types.longint_type, Use(w), Int(1))));
  Value(AssignTo(Elem(Use(b), Int(0)), Use(w)));
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_assign ref4 l0",
                          "v1 = o_add int4 l1, #1:int4",
                          "o_chknil ref4 v0 {0,18}",
                          "v2 = o_add ref4 v0, #16:int4",
                          "o_chknil ref4 v0 {0,18}",
                          "v3 = o_add ref4 v0, #8:int4",
                          "v4 = o_loadmem int4 v3 {4}",
                          "o_chkgeu int4 #0:int4, v4 {0,5,18}",
                          "v5 = o_add ref4 v2, #0:int4",
                          "o_storemem int4 v5, v1",
                          "o_chknil ref4 l0 {0,18}",
                          "v6 = o_add ref4 l0, #16:int4",
                          "o_chknil ref4 l0 {0,18}",
                          "v7 = o_add ref4 l0, #8:int4",
                          "v8 = o_loadmem int4 v7 {4}",
                          "o_chkgeu int4 #0:int4, v8 {0,5,18}",
                          "v9 = o_add ref4 v6, #0:int4",
                          "o_storemem int4 v9, l1",
                          "o_ret void0",
                      }));
}

// ---------------------------------------------------------------------------
// Labels, scopes, returns, zero values

TEST_F(ExprTest, Labels) {
  node_rec* s = Node(pcK::nd_while, 0, pcK::std_types.void_type);
  std::int32_t n = opE::label_node(P(), s);
  EXPECT_EQ(opE::label_node(P(), s), n);
  EXPECT_EQ(opE::find_label(P(), s), n);
  opE::unlabel(P(), s);
  EXPECT_EQ(opE::find_label(P(), s), ir::kNoNode);
  EXPECT_NE(opE::label_node(P(), s), n);
  EXPECT_THROW(opE::add_label(P(), s, 3), nc::InternalFailure);

  // Two entries so far (the unlabelled one stays as a hole).
  std::vector<node_rec*> more;
  std::vector<std::int32_t> nodes;
  for (int k = 0; k < 18; ++k) {
    more.push_back(Node(pcK::nd_while, 0, pcK::std_types.void_type));
    nodes.push_back(opE::label_node(P(), more.back()));
  }
  EXPECT_EQ(opE::label_capacity(P()), 20);
  node_rec* last = Node(pcK::nd_while, 0, pcK::std_types.void_type);
  std::int32_t ln = opE::label_node(P(), last);
  EXPECT_EQ(opE::label_capacity(P()), 40);
  EXPECT_EQ(opE::label_count(P()), 21);
  EXPECT_EQ(opE::find_label(P(), last), ln);
  for (std::size_t k = 0; k < more.size(); ++k) EXPECT_EQ(opE::find_label(P(), more[k]), nodes[k]);

  // A marked statement without an entry is an index failure.
  node_rec* forged = Node(pcK::nd_while, 0, pcK::std_types.void_type);
  forged->nflags |= opE::nf_labelled;
  EXPECT_THROW(opE::find_label(P(), forged), nc::InternalFailure);

  // clear_marks_tree visits operand lists, not a goto's operands.
  node_rec* inner = Node(pcK::nd_while, 0, pcK::std_types.void_type);
  opE::label_node(P(), inner);
  node_rec* jump = Node(pcK::nd_goto, 0, pcK::std_types.void_type, inner);
  opE::clear_marks_tree(P(), jump);
  EXPECT_NE(opE::find_label(P(), inner), ir::kNoNode);
  node_rec* loop = Node(pcK::nd_loop, 0, pcK::std_types.void_type, inner);
  opE::clear_marks_tree(P(), loop);
  EXPECT_EQ(opE::find_label(P(), inner), ir::kNoNode);
  for (std::int32_t k = 0; k < P().nNodes; ++k)
    if (P().nodes[static_cast<std::size_t>(k)].alive && k != P().currentNode) {
      ir::NodeType& node = P().nodes[static_cast<std::size_t>(k)];
      if (node.nPred == 0 && k != 0) ControlGraph::KillNode(P(), k, true, false);
    }
}

// Each procedure keeps its own translation state: the labels, the scopes
// of inlined bodies and the environment local of one procedure are not
// seen from another translated beside it, nor the other way round.
TEST_F(ExprTest, EachProcedureTranslatesWithItsOwnState) {
  node_rec* own = EnterOwnBody();
  opE::host_record_push(P(), own);
  opE::set_env_local(P(), 3);
  node_rec* stmt = Node(pcK::nd_null, 0, pcK::std_types.void_type);
  std::int32_t n = opE::label_node(P(), stmt);

  ir::Proc other;
  other.obj = method;
  ControlGraph::NewGraph(other);
  ControlGraph::Init(other);
  opE::ini_labels(other);
  EXPECT_EQ(opE::label_count(other), 0);
  EXPECT_EQ(opE::clinit_depth(other), 0);
  EXPECT_EQ(opE::get_env_local(other), -1);
  EXPECT_FALSE(opE::side_effect_mode(other));
  EXPECT_THROW(opE::class_context_list(other), nc::InternalFailure);
  node_rec* second = Node(pcK::nd_null, 0, pcK::std_types.void_type);
  opE::label_node(other, second);
  opE::exit_labels(other);

  EXPECT_EQ(opE::label_count(P()), 1);
  EXPECT_EQ(opE::find_label(P(), stmt), n);
  EXPECT_EQ(opE::get_env_local(P()), 3);
  EXPECT_EQ(opE::clinit_depth(P()), 1);
  EXPECT_EQ(opE::class_context_list(P()), nullptr);
  opE::host_record_pop(P(), own);
  opE::clinit_leave(P(), own);
}

TEST_F(ExprTest, ClassContextLists) {
  model_test::JavaClass outer = defs_test::AddClass("pkg/Outer");
  model_test::JavaClass inner = defs_test::AddClass("pkg/Inner");
  node_rec* own = Node(pcK::nd_block, 0, pcK::std_types.void_type);
  own->obj = method;
  node_rec* b1 = Node(pcK::nd_block, 0, pcK::std_types.void_type);
  b1->obj = NewMethod("o", outer.moduleType);
  node_rec* b2 = Node(pcK::nd_block, 0, pcK::std_types.void_type);
  b2->obj = NewMethod("i", inner.moduleType);
  EXPECT_THROW(opE::class_context_list(P()), nc::InternalFailure);
  opE::host_record_push(P(), own);
  EXPECT_EQ(opE::class_context_list(P()), nullptr);
  opE::host_record_push(P(), b1);
  opE::host_record_push(P(), b2);
  opE::context_list* list = opE::class_context_list(P());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->records, (std::vector<struct_rec*>{inner.record, outer.record}));
  opE::host_record_pop(P(), b2);
  opE::host_record_pop(P(), b1);
  opE::host_record_pop(P(), own);
  EXPECT_THROW(opE::host_record_pop(P(), own), nc::InternalFailure);
  opE::host_record_push(P(), b1);
  EXPECT_THROW(opE::class_context_list(P()), nc::InternalFailure);
  opE::host_record_pop(P(), b1);

  // The class initialiser's body stands for the module object.
  node_rec* init = Node(pcK::nd_block, 0, pcK::std_types.void_type);
  init->obj = opAttrs::unit.module_obj;
  P().obj = opAttrs::unit.module_obj;
  opE::host_record_push(P(), init);
  EXPECT_EQ(opE::class_context_list(P()), nullptr);
  opE::clinit_enter(P(), init);
  EXPECT_TRUE(opE::clinit_known(P(), cls.record));
  opE::clinit_leave(P(), init);
  opE::host_record_pop(P(), init);
  P().obj = method;

  // A translation that stopped inside inlined bodies leaves nothing behind
  // for the next procedure.
  opE::host_record_push(P(), own);
  opE::clinit_enter(P(), b1);
  opE::ini_labels(P());
  EXPECT_EQ(opE::clinit_depth(P()), 0);
  EXPECT_THROW(opE::class_context_list(P()), nc::InternalFailure);
}

// With unified returns two returns assign the same return temporary and go
// to the exit node.
TEST_F(ExprTest, UnifiedReturns) {
  std::int32_t exitNode = ControlGraph::AddNode(P());
  ir::Arg one, two;
  opE::int_const(1, one);
  opE::int_const(2, two);
  opE::gen_return(P(), pcK::std_types.longint_type, xiEnv::nullPos, one, exitNode, true);
  P().currentNode = ControlGraph::AddNode(P());
  opE::gen_return(P(), pcK::std_types.longint_type, xiEnv::nullPos, two, exitNode, true);
  std::int32_t tmp = P().returnTemp;
  EXPECT_NE(tmp, -1);
  P().currentNode = exitNode;
  ir::Arg r;
  ir::ArgOfTemp(P(), &r, tmp, 0);
  opE::gen_return(P(), pcK::std_types.longint_type, xiEnv::nullPos, r, exitNode, false);
  EXPECT_EQ(P().nodes[static_cast<std::size_t>(exitNode)].nPred, 2);
  EXPECT_EQ(Count(ir::o_assign), 2);
  for (std::int32_t k = 0; k < P().nNodes; ++k)
    for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
      if (t->op == ir::o_assign) {
        EXPECT_EQ(t->res, tmp);
      }
  ControlGraph::FinishNode(P());
  P().currentNode = ControlGraph::AddNode(P());
  Dump();
}

TEST_F(ExprTest, DefaultValues) {
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  ir::Arg a;
  opE::default_value_arg(k.pointer, a);
  EXPECT_EQ(a.val, Calc::CalcZero());
  opE::default_value_arg(pcK::std_types.void_type, a);
  EXPECT_EQ(a.kind, ir::pk_none);
  opE::default_value_arg(pcK::std_types.integer_type, a);
  EXPECT_EQ(a.kind, ir::pk_intconst);
  EXPECT_EQ(a.typeClass, ir::tc_int);
  EXPECT_EQ(a.size, 2);
}

// The frame record: linked at entry and unlinked before exit through the
// environment block's chain head, with flagged accesses.
TEST_F(ExprTest, FrameRecords) {
  std::int32_t env = ir::NewLocal(P(), nc::StrOf("env"), -1, 4);
  P().locals[static_cast<std::size_t>(env)].typeClass = ir::tc_ref;
  P().locals[static_cast<std::size_t>(env)].size = 4;
  P().locals[static_cast<std::size_t>(env)].frameOffset = 8;
  opE::set_env_local(P(), env);
  EXPECT_EQ(opE::get_env_local(P()), env);
  std::int32_t rec = -1;
  opE::link_frame_record(P(), xiEnv::nullPos, rec);
  opE::unlink_frame_record(P(), xiEnv::nullPos, rec);
  EXPECT_EQ(P().locals[static_cast<std::size_t>(rec)].size, 8);
  EXPECT_EQ(Triads(), (Lines{
                          "o_storemem ref4 &l1+0, &l0+0",
                          "v0 = o_add ref4 l0, #48:int4",
                          "v1 = o_loadmem ref4 v0 {10}",
                          "o_storemem ref4 &l1+4, v1",
                          "o_storemem ref4 v0, &l1+0 {10}",
                          "v2 = o_loadmem ref4 &l1+4",
                          "v3 = o_add ref4 l0, #48:int4",
                          "o_storemem ref4 v3, v2 {10}",
                          "o_ret void0",
                      }));
}

TEST_F(ExprTest, LoweringBuilders) {
  std::int32_t eq = ControlGraph::AddNode(P());
  std::int32_t other = ControlGraph::AddNode(P());
  model_test::JavaClass k = defs_test::AddClass("pkg/K");
  object_rec* x = Local("x", k.pointer, true);
  ir::Arg v = Value(Use(x));
  opE::load_word_20(P(), v);
  opE::gen_branch_0x31(P(), xiEnv::nullPos, v, 7, eq, other);
  const ir::NodeType& n = P().nodes[static_cast<std::size_t>(P().currentNode)];
  EXPECT_EQ(n.succs[0], eq);
  EXPECT_EQ(n.succs[1], other);
  ControlGraph::FinishNode(P());
  for (std::int32_t k : {eq, other}) {
    P().currentNode = k;
    opE::gen_ret_void(P(), xiEnv::nullPos);
    ControlGraph::FinishNode(P());
  }
  EXPECT_EQ(Triads(), (Lines{
                          "v0 = o_add ref4 l0, #20:int4",
                          "v1 = o_loadmem int4 v0 {4}",
                          "o_ifeq int4 v1, #7:int4",
                          "o_ret void0",
                          "o_ret void0",
                      }));
}

}  // namespace
