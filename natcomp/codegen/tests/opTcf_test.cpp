// Exception levels, try statements, finally statements and monitors: the
// depths the labeller writes, the trap frames and calls of V2U_setjmp, the
// completion codes of jumps out of nested levels, and thin locks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natcomp/codegen/opStd.h"
#include "natcomp/codegen/tests/StmtFixture.h"

namespace {

using pcK::node_rec;
using pcK::object_rec;

class TcfTest : public stmt_test::StmtTest {
protected:
  void SetUp() override {
    StmtTest::SetUp();
    object = defs_test::AddClass("java/lang/Object");
    thrown = defs_test::AddClass("pkg/Oops");
    thrown.record->base = object.record;
    thrown.record->len = 1;
    exc = Local("&Exception0", thrown.pointer, true);
  }
  std::int32_t Depth(node_rec* n) {
    std::int32_t d = -1;
    EXPECT_TRUE(opTcf::node_depth(n, d));
    return d;
  }
  // Calls of a run-time routine in the graph.
  std::int32_t Calls(std::int32_t routine) {
    std::int32_t n = 0;
    pcK::object_rec* r = opStd::get_std_proc(routine);
    for (std::int32_t k = 0; k < P().nNodes; ++k)
      for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
        if (t->op == ir::o_call && t->params[0]->kind == ir::pk_proc && opProcs::proc_obj(t->params[0]->index) == r)
          ++n;
    return n;
  }
  node_rec* Catching(node_rec* stmts) { return Catch(exc, thrown.pointer, stmts); }

  model_test::JavaClass object{}, thrown{};
  object_rec* exc = nullptr;
};

// A label inside a try statement inside a synchronized statement.
TEST_F(TcfTest, LabelDepthsCountSynchronizedLevelsOnlyWithMultithread) {
  object_rec* o = Local("o", object.pointer, true);
  for (bool multithread : {true, false}) {
    SCOPED_TRACE(multithread);
    opAttrs::target.option_word = multithread ? kMultithread : 0;
    node_rec* label = Label();
    body->r = List({Sync(Use(o), List({Try(List({label}), {}, exc)}))});
    opTrans::prepare_tree(P(), root);
    EXPECT_EQ(Depth(label), multithread ? 2 : 1);
  }
}

TEST_F(TcfTest, HandlersStandOutsideTheLevelUnlessAFinallyFollows) {
  node_rec* plain = Label();
  node_rec* withFinally = Label();
  node_rec* noFrame = Label();
  node_rec* frameless = Try(List({noFrame}), {}, exc);
  frameless->nflags |= opTcf::nf_noFrame;
  body->r = List({Try(nullptr, {Catching(List({plain}))}, exc),
                  Finally(Try(nullptr, {Catching(List({withFinally}))}, exc), List({Stmt(pcK::nd_null)})),
                  frameless});
  opTrans::prepare_tree(P(), root);
  EXPECT_EQ(Depth(plain), 0);
  EXPECT_EQ(Depth(withFinally), 1);
  EXPECT_EQ(Depth(noFrame), 0);
}

TEST_F(TcfTest, AGotoToALabelTheWalkDidNotReachIsAFlyingLabel) {
  node_rec* nowhere = Label();
  body->r = List({Goto(nowhere)});
  EXPECT_THROW(opTrans::prepare_tree(P(), root), nc::InternalFailure);
}

// One trap frame per try statement, and one more per non-empty catch body
// of a try with finally statements.
TEST_F(TcfTest, SetjmpCalls) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  node_rec* tryCatch = Try(List({Assign(x, Int(1))}), {Catching(List({Assign(x, Int(2))}))}, exc);
  node_rec* tryFinally =
      Finally(Try(List({Assign(x, Int(3))}), {Catching(List({Assign(x, Int(4))}))}, exc), List({Assign(x, Int(5))}));
  node_rec* frameless = Try(List({Assign(x, Int(6))}), {Catching(List({Assign(x, Int(7))}))}, exc);
  frameless->nflags |= opTcf::nf_noFrame;
  Translate(List({tryCatch, tryFinally, frameless}));
  // The frameless try's handlers stand at a node nothing reaches.
  ControlGraph::KillUnreachableNodes(P(), false);
  EXPECT_EQ(Calls(opStd::std_setjmp), 3);
  EXPECT_NE(method->marks & opTcf::kMarkHasExceptionBlocks, 0u);
  EXPECT_EQ(P().tcfDepth, 0);
  EXPECT_EQ(P().tryCount, 0);
  Dump();
}

// A try statement whose body no jump leaves: its entry has no predecessor,
// the code there is 0x7FFFFFFF and the dispatch has no cases.
TEST_F(TcfTest, AnEntryNoJumpReachesDispatchesNothing) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  Translate(List({Try(List({Assign(x, Int(1))}), {}, exc)}));
  ir::Triade* c = First(ir::o_case);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->params.size(), 1);
  EXPECT_EQ(Calc::CalcReadInt(c->params[0]->Value(), 4), 0x7FFFFFFF);
  EXPECT_EQ(P().nodes[static_cast<std::size_t>(c->node)].nPred, 0);
}

// The first jump out of two nested try statements with finally statements
// gets code 2 in both levels: each dispatch sends code 2 along its arc 2.
TEST_F(TcfTest, AJumpOutOfNestedFinallyBlocksGetsTheSameCodeAtEachLevel) {
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  node_rec* out = Label();
  node_rec* inner = Finally(Try(List({Goto(out)}), {}, exc), List({Assign(x, Int(1))}));
  node_rec* outer = Finally(Try(List({inner}), {}, exc), List({Assign(x, Int(2))}));
  Translate(List({outer, out, Assign(x, Int(3))}));
  std::vector<ir::Triade*> dispatches;
  for (std::int32_t k = 0; k < P().nNodes; ++k)
    for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
      if (t->op == ir::o_case) dispatches.push_back(t);
  ASSERT_EQ(dispatches.size(), 2u);
  for (ir::Triade* d : dispatches) {
    ASSERT_EQ(d->params.size(), 7);  // codes 0, 1, 2
    EXPECT_EQ(P().nodes[static_cast<std::size_t>(d->node)].nSucc, 3);
  }
  Dump();
}

// A return out of a synchronized statement unlocks on the way.
TEST_F(TcfTest, MonitorsLockWithAFlaggedCompareExchange) {
  object_rec* o = Local("o", object.pointer, true);
  Translate(List({Sync(Use(o), List({Return()}))}));
  std::int32_t locks = 0, unlocks = 0;
  for (std::int32_t k = 0; k < P().nNodes; ++k)
    for (ir::Triade* t = P().nodes[static_cast<std::size_t>(k)].first; t != nullptr; t = t->next)
      if (t->op == ir::o_cmpxchg) ((t->flags & (1ull << 25)) != 0 ? locks : unlocks) += 1;
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(unlocks, 1);
  EXPECT_EQ(Calls(opStd::std_lock_obj), 1);
  EXPECT_EQ(Calls(opStd::std_free_obj), 1);
  Dump();
}

TEST_F(TcfTest, WithoutMultithreadASynchronizedStatementIsItsBody) {
  opAttrs::target.option_word = 0;
  object_rec* o = Local("o", object.pointer, true);
  object_rec* x = Local("x", pcK::std_types.longint_type, true);
  Translate(List({Sync(Use(o), List({Assign(x, Int(1))}))}));
  EXPECT_EQ(Count(ir::o_cmpxchg), 0);
  EXPECT_EQ(Count(ir::o_case), 0);
  EXPECT_EQ(method->marks & opTcf::kMarkHasExceptionBlocks, 0u);
  Dump();
}

}  // namespace
