// Statement translation: unreachable code, loops, case statements, returns
// through labels, direct throws, untranslated statements, and the graphs
// the verifier accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/StmtFixture.h"

namespace {

using pcK::node_rec;
using pcK::object_rec;
using stmt_test::StmtTest;

// The routine number a call triad calls, 0 for another call.
std::int32_t RoutineOf(const ir::Triade* t) {
  if (t->op != ir::o_call || t->params[0]->kind != ir::pk_proc) return 0;
  for (std::int32_t n : {opStd::std_fatal_error, opStd::std_throw_new, opStd::std_throw_new_string,
                         opStd::std_throw_new_int, opStd::std_throw})
    if (opProcs::proc_obj(t->params[0]->index) == opStd::get_std_proc(n)) return n;
  return 0;
}

class StatementTest : public StmtTest {
protected:
  std::int32_t Calls(std::int32_t routine) {
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < P().nNodes; ++k)
      for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
        if (RoutineOf(t) == routine) ++n;
    return n;
  }
};

TEST_F(StatementTest, StatementsAfterAJumpMakeNoTriadsUpToTheNextLabel) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  node_rec* label = Label();
  Translate(List({Goto(label), Assign(x, Int(1)), Assign(x, Int(2)), label, Assign(x, Int(3))}));
  std::vector<std::string> t = Triads();
  EXPECT_EQ(std::count_if(t.begin(), t.end(),
                          [](const std::string& line) { return line.find("o_assign int4 #3:int4") != std::string::npos; }),
            1);
  for (const std::string& line : t) {
    EXPECT_EQ(line.find("#1:int4"), std::string::npos) << line;
    EXPECT_EQ(line.find("#2:int4"), std::string::npos) << line;
  }
}

// The rotated while: the condition twice (entry and bottom, both silent)
// and every arc into the exit with flag 0; with the option WHILE one test
// at the head.
class WhileTest : public StatementTest {
protected:
  void Run(bool rotate) {
    opAttrs::target.option_word = kMultithread | (rotate ? 1u : 0u);
    object_rec* i = Local("i", pcK::std_types.longint_type, true);
    loop = Stmt(pcK::nd_while, Less(Use(i), Int(10)), Assign(i, Int(5)));
    Translate(List({loop}));
    for (std::int32_t k = 0; k < P().nNodes; ++k)
      for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
        if (t->op == ir::o_ifle) {
          ++tests;
          if ((t->flags & ir::tf_silent) != 0) ++silent;
        }
  }
  node_rec* loop = nullptr;
  std::int32_t tests = 0, silent = 0;
};

TEST_F(WhileTest, RotatedWithTwoSilentTests) {
  Run(true);
  EXPECT_EQ(tests, 2);
  EXPECT_EQ(silent, 2);
  const ir::NodeType& exit = P().nodes[static_cast<std::size_t>(opE::find_label(P(), loop))];
  for (std::int32_t a = 0; a < exit.nPred; ++a)
    EXPECT_EQ(P().arcs[static_cast<std::size_t>(exit.predArcs[static_cast<std::size_t>(a)])].flag, 0);
  Dump();
}

TEST_F(WhileTest, OneTestAtTheHeadUnderWHILE) {
  Run(false);
  EXPECT_EQ(tests, 1);
  EXPECT_EQ(silent, 0);
  Dump();
}

// Labels 7, 3 and 5 in three variants: ascending pairs, successors in the
// same order, the default last.
TEST_F(StatementTest, CaseLabelsAscendWithTheDefaultLast) {
  object_rec* k = Local("k", pcK::std_types.longint_type, true);
  object_rec* r = Local("r", pcK::std_types.longint_type, true);
  auto label = [&](std::int32_t v) {
    node_rec* l = Node(pcK::nd_pair, 0, pcK::std_types.longint_type, Int(v));
    l->val = l->l->val;
    return l;
  };
  auto variant = [&](std::int32_t v) { return Node(pcK::nd_node, 0, nullptr, label(v), Assign(r, Int(100 + v))); };
  node_rec* variants = Node(pcK::nd_caselse, 0, pcK::std_types.void_type, List({variant(7), variant(3), variant(5)}),
                            Assign(r, Int(0)));
  Translate(List({Stmt(pcK::nd_case, Use(k), variants)}));
  ir::Triade* c = First(ir::o_case);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->params.size(), 7);
  std::vector<std::int32_t> bounds;
  for (std::int32_t i = 1; i < 7; ++i) bounds.push_back(Calc::CalcReadInt(c->params[i]->Value(), 4));
  EXPECT_EQ(bounds, (std::vector<std::int32_t>{3, 3, 5, 5, 7, 7}));
  const ir::NodeType& s = P().nodes[static_cast<std::size_t>(c->node)];
  ASSERT_EQ(s.nSucc, 4);
  for (std::int32_t i = 0; i < 3; ++i) {
    ir::Triade* first = P().nodes[static_cast<std::size_t>(s.succs[static_cast<std::size_t>(i)])].first;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Calc::CalcReadInt(first->params[0]->Value(), 4), 103 + 2 * i);
  }
  ir::Triade* deflt = P().nodes[static_cast<std::size_t>(s.succs[3])].first;
  EXPECT_EQ(Calc::CalcReadInt(deflt->params[0]->Value(), 4), 0);
  Dump();
}

TEST_F(StatementTest, ACaseWithoutLabelsOrElseTraps) {
  object_rec* k = Local("k", pcK::std_types.longint_type, true);
  Translate(List({Stmt(pcK::nd_case, Use(k), Node(pcK::nd_casedo, 0, pcK::std_types.void_type))}));
  ir::Triade* t = First(ir::o_trap);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Calc::CalcReadInt(t->params[0]->Value(), 4), 2);
}

// An if after which control never continues: a branch that falls off its
// end calls JR_FatalError; with both branches returning there is no call.
TEST_F(StatementTest, IfWithoutJoinWhoseBranchesReturn) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  node_rec* both = If(Less(Use(x), Int(0)), Return(), Return());
  both->nflags |= 0x4;
  Translate(List({both}));
  EXPECT_EQ(P().currentNode, ir::kNoNode);
  EXPECT_EQ(Calls(opStd::std_fatal_error), 0);
  Dump();
}

TEST_F(StatementTest, IfWithoutJoinWhoseBranchFallsOffItsEnd) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  node_rec* falls = If(Less(Use(x), Int(0)), Return(), Assign(x, Int(1)));
  falls->nflags |= 0x4;
  Translate(List({falls}));
  EXPECT_EQ(Calls(opStd::std_fatal_error), 1);
  ir::Triade* call = First(ir::o_call);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->flags & (ir::tf_silent | ir::tf_noReturn), ir::tf_silent | ir::tf_noReturn);
  Dump();
}

// Statements the back end does not translate: error 142 at their position,
// nothing generated, translation goes on.
TEST_F(StatementTest, UntranslatedStatementsReportError142) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  node_rec* trace = Node(pcK::nd_sproc, pcK::sp_trace_proc, pcK::std_types.void_type);
  trace->pos = xiEnv::TPOS(12, 0, 3);
  node_rec* with = Stmt(pcK::nd_with);
  with->pos = xiEnv::TPOS(14, 0, 5);
  Translate(List({trace, with, Assign(x, Int(4))}));
  ASSERT_EQ(errors->messages.size(), 2u);
  EXPECT_EQ(errors->messages[0].number, 142);
  EXPECT_EQ(errors->messages[0].pos.line, 12);
  EXPECT_EQ(errors->messages[1].number, 142);
  EXPECT_EQ(errors->messages[1].pos.line, 14);
  EXPECT_EQ(Count(ir::o_assign), 1);
}

// A return from inside a nested block leaves through the block's label.
TEST_F(StatementTest, ReturnsOfAValueThroughTheExitLabel) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  method->type->base = pcK::std_types.longint_type;
  node_rec* inner = Node(pcK::nd_block, 0, pcK::std_types.void_type);
  node_rec* ret = Stmt(pcK::nd_return, Use(x), body);
  inner->r = List({ret});
  Translate(List({inner, Assign(x, Int(1))}));
  EXPECT_NE(P().returnTemp, -1);
  EXPECT_NE(opE::find_label(P(), body), ir::kNoNode);
}

}  // namespace
