// Building and editing the flow graph, and editing the triads inside it.
#include "natcomp/ir/ControlGraph.h"

#include <gtest/gtest.h>

#include <random>

#include "natcomp/ir/tests/GraphFixture.h"

namespace {

using graph_test::GraphTest;
using graph_test::FailureCode;
using V = std::vector<std::int32_t>;
namespace cg = ControlGraph;

class Graph : public GraphTest {
protected:
  // Appends an ordinary triad with a line to the current node.
  ir::Triade* Emit(std::int32_t line = 10) {
    ir::Triade* t = Make(ir::o_assign, ir::tc_int, 4, {1});
    ir::SetResultNewVar(P(), t);
    t->pos = xiEnv::TPOS(line, 0, 1);
    cg::PutTriade(P(), t);
    return t;
  }
  std::vector<std::uint8_t> Ops(std::int32_t n) {
    std::vector<std::uint8_t> ops;
    for (ir::Triade* t = N(n).first; t != nullptr; t = t->next) ops.push_back(t->op);
    return ops;
  }
  void AllValid() {
    P().dfValid = P().rdfValid = P().orderValid = P().domValid = true;
    P().arcDomValid = P().pdomValid = P().domTreeValid = P().pdomTreeValid = true;
  }
  bool AnyValid() {
    return P().dfValid || P().rdfValid || P().orderValid || P().domValid || P().arcDomValid || P().pdomValid ||
           P().domTreeValid || P().pdomTreeValid;
  }
};

// ---------------------------------------------------------------------------
// Building

TEST_F(Graph, FirstTriadOpensTheEntryNode) {
  EXPECT_EQ(P().nNodes, 0);
  Emit();
  EXPECT_EQ(P().nNodes, 1);
  EXPECT_EQ(P().currentNode, 0);
}

TEST_F(Graph, StartNewNodeClosesTheEntryWithAGoto) {
  cg::StartNewNode(P());
  ASSERT_EQ(P().currentNode, 0);
  cg::StartNewNode(P());  // node 0 is never kept, even when empty
  EXPECT_EQ(P().currentNode, 1);
  EXPECT_EQ(Ops(0), (std::vector<std::uint8_t>{ir::o_goto}));
  EXPECT_EQ(Succs(0), V{1});
  EXPECT_EQ(P().arcs[0].flag, 1);
  EXPECT_EQ(P().arcs[0].value, 0);
  P().nodeAssignCount = 7;
  cg::StartNewNode(P());  // an empty node without successors stays current
  EXPECT_EQ(P().currentNode, 1);
  EXPECT_EQ(P().nNodes, 2);
  EXPECT_EQ(P().nodeAssignCount, 0);
}

TEST_F(Graph, StartNewNodeAfterASuccessor) {
  cg::StartNewNode(P());
  cg::StartNewNode(P());                    // node 1
  std::int32_t other = cg::AddNode(P());    // node 2
  cg::NewArc(P(), 1, other, 0, 0);          // node 1: empty, one successor
  cg::StartNewNode(P());
  EXPECT_EQ(P().currentNode, 3);
}

TEST_F(Graph, NodeEndsNeedNoFallThrough) {
  const struct {
    std::uint8_t op;
    std::uint64_t flags;
    bool forStart;  // StartNewNode (which also accepts bit 22)
    bool gotoAdded;
  } cases[] = {
      {ir::o_ret, 0, true, false},    {ir::o_case, 0, false, false},   {ir::o_assign, ir::tf_noReturn, true, false},
      {ir::o_assign, 0, true, true},  {ir::o_assign, ir::tf_nodeEnd, true, false},
      {ir::o_assign, ir::tf_nodeEnd, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ir::opNames[c.op]);
    Fresh();
    cg::StartNewNode(P());
    ir::Triade* t = Make(c.op, ir::tc_void, 0, {});
    t->flags = c.flags;
    cg::PutTriade(P(), t);
    std::int32_t target = cg::AddNode(P());
    if (c.forStart) cg::StartNewNode(P());
    else cg::SwitchNode(P(), target);
    EXPECT_EQ(N(0).nSucc, c.gotoAdded ? 1 : 0);
    EXPECT_EQ(N(0).last->op, c.gotoAdded ? std::uint8_t{ir::o_goto} : c.op);
  }
}

TEST_F(Graph, SwitchNode) {
  std::int32_t n = cg::AddNode(P());
  cg::SwitchNode(P(), n);  // nothing current: only sets it
  EXPECT_EQ(P().currentNode, n);
  EXPECT_EQ(N(n).nSucc, 0);
  P().nodeAssignCount = 3;
  cg::SwitchNode(P(), n);
  EXPECT_EQ(P().nodeAssignCount, 0);
  EXPECT_EQ(N(n).first, nullptr);
  std::int32_t m = cg::AddNode(P());
  cg::SwitchNode(P(), m);  // the empty node gets the goto
  EXPECT_EQ(Succs(n), V{m});
}

TEST_F(Graph, GenGotoNeedsAnOpenNode) {
  EXPECT_EQ(FailureCode([&] { cg::GenGoto(P(), 1); }), 15);
  Emit();
  std::int32_t n = cg::AddNode(P());
  cg::GenGoto(P(), n);
  EXPECT_EQ(P().currentNode, ir::kNoNode);
  EXPECT_EQ(Succs(0), V{n});
}

TEST_F(Graph, SlotsAreReused) {
  Build(4, {{0, 1}, {1, 2}, {2, 3}});
  cg::KillArc(P(), 1);
  EXPECT_EQ(cg::MakeArc(P(), 1, 3, 0, 0), 1);
  cg::KillNode(P(), 2, true, false);
  std::int32_t k = cg::AddNode(P());
  EXPECT_EQ(k, 2);
  EXPECT_EQ(N(k).predArcs.size(), 2u);
  EXPECT_EQ(N(k).nPred, 0);
  EXPECT_EQ(FailureCode([&] { cg::MakeArc(P(), 1, 0, 0, 0); }), 15);
}

TEST_F(Graph, ListsDoubleWhenFull) {
  Build(5, {{0, 1}, {0, 2}});
  EXPECT_EQ(N(0).succArcs.size(), 2u);
  cg::NewArc(P(), 0, 3, 0, 9);
  EXPECT_EQ(N(0).succArcs.size(), 4u);
  EXPECT_EQ(N(0).succs.size(), 4u);
  EXPECT_EQ(P().arcs[2].value, 9);
}

TEST_F(Graph, RedirectArcFromLeavesTheOldSourceList) {
  Build(3, {{0, 2}, {0, 1}});
  cg::RedirectArcFrom(P(), 0, 1);
  EXPECT_EQ(P().arcs[0].from, 1);
  EXPECT_EQ(Succs(0), (V{2, 1}));  // still names the arc
  EXPECT_EQ(Succs(1), V{2});
  EXPECT_EQ(Preds(2), V{1});
  EXPECT_EQ(FailureCode([&] { cg::SuccIndex(P(), 5); }), -2);
  ir::NodeType& to = N(2);
  to.nPred = 0;
  EXPECT_EQ(FailureCode([&] { cg::PredIndex(P(), 0); }), 4);
}

TEST_F(Graph, WarningsSkipSilentTriadsAndMissingLines) {
  Emit(5)->flags |= ir::tf_silent;
  ir::Triade* plain = Emit(6);
  ir::Triade* noLine = Emit();
  noLine->pos = xiEnv::nullPos;
  model_test::errors()->log.clear();
  cg::WarnAtTriade(N(0).first, 311);
  cg::WarnAtTriade(noLine, 311);
  EXPECT_TRUE(model_test::errors()->log.empty());
  cg::WarnAtTriade(plain, 311);
  EXPECT_EQ(model_test::errors()->log.size(), 1u);
  cg::SilenceNode(P(), 0);
  EXPECT_NE(plain->flags & ir::tf_silent, 0u);
  EXPECT_EQ(cg::TriadeIndex(noLine), 2);
}

// ---------------------------------------------------------------------------
// Editing arcs and nodes

TEST_F(Graph, KillArcReplacesSingleOperandFis) {
  Build(3, {{0, 1}, {1, 2}});
  std::int32_t a = DefineIn(0, 1), b = DefineIn(0, 2);
  ir::Triade* f1 = FiIn(2, {a});
  ir::Triade* f2 = FiIn(2, {b});
  ir::Triade* user = UseIn(2, {f1->res, f2->res});
  cg::KillArc(P(), 1);
  EXPECT_EQ(N(2).nPred, 0);
  EXPECT_EQ(f1->node, ir::kNoNode);
  EXPECT_EQ(f2->node, ir::kNoNode);
  EXPECT_EQ(user->params[0]->index, a);
  EXPECT_EQ(user->params[1]->index, b);
  EXPECT_EQ(N(2).first, user);
}

TEST_F(Graph, KillArcInTheMiddleKeepsTheOtherOperands) {
  Build(5, {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {0, 3}});
  std::int32_t a = DefineIn(0, 1), b = DefineIn(0, 2), c = DefineIn(0, 3);
  ir::Triade* fi = FiIn(3, {a, b, c});
  cg::KillArc(P(), 3);  // predecessor position 1
  ASSERT_EQ(fi->params.size(), 2);
  EXPECT_EQ(fi->params[0]->index, a);
  EXPECT_EQ(fi->params[1]->index, c);
  EXPECT_EQ(Preds(3), (V{1, 0}));
  EXPECT_EQ(Uses(b).size(), 0u);
  FixEnd(2);
  cg::CheckInvariants(P());
}

TEST_F(Graph, KillNodeOfADeadNodeOnlyClearsFlags) {
  Build(3, {{0, 1}, {1, 2}});
  cg::KillNode(P(), 2, true, false);
  AllValid();
  cg::KillNode(P(), 2, false, false);
  EXPECT_TRUE(P().domValid);
  cg::KillNode(P(), 2, true, false);
  EXPECT_FALSE(AnyValid());
}

TEST_F(Graph, KillStopClearsStopValid) {
  Build(2, {{0, 1}});
  cg::MakeStop(P());
  ASSERT_TRUE(P().stopValid);
  std::int32_t stop = P().stopNode;
  cg::KillNode(P(), stop, true, false);
  EXPECT_FALSE(P().stopValid);
  cg::KillStop(P());  // without a stop node: nothing
  EXPECT_FALSE(N(stop).alive);
}

TEST_F(Graph, KillNodeStrictAllowsOnlyTheExemptTriads) {
  Build(3, {{0, 1}, {0, 2}});
  cg::KillTriade(P(), N(1).last);
  ControlGraph::PutTriadeLast(P(), Make(ir::o_trap, ir::tc_int, 4, {4}), 1);
  ControlGraph::PutTriadeLast(P(), Make(ir::o_goto, ir::tc_void, 0, {}), 1);
  cg::KillNode(P(), 1, true, true);
  EXPECT_FALSE(N(1).alive);
  ir::Triade* t = Make(ir::o_assign, ir::tc_int, 4, {4});
  ir::SetResultNewVar(P(), t);
  ControlGraph::PutTriadeFirst(P(), t, 2);
  EXPECT_EQ(FailureCode([&] { cg::KillNode(P(), 2, true, true); }), 15);
}

TEST_F(Graph, SplitArcKeepsThePredecessorPosition) {
  Build(6, {{0, 3}, {0, 1}, {1, 5}, {3, 5}, {3, 4}});
  ASSERT_EQ(Preds(5), (V{1, 3}));
  N(3).last->pos = xiEnv::TPOS(17, 0, 0);
  std::int32_t k = cg::SplitArc(P(), 3);  // 3 -> 5, predecessor position 1 of node 5
  EXPECT_EQ(k, 6);
  EXPECT_EQ(P().arcs[3].from, 3);
  EXPECT_EQ(P().arcs[3].to, k);
  EXPECT_EQ(Preds(k), V{3});
  EXPECT_EQ(Succs(k), V{5});
  EXPECT_EQ(Preds(5), (V{1, k}));
  EXPECT_EQ(N(5).predArcs[1], N(k).succArcs[0]);
  EXPECT_EQ(P().arcs[static_cast<std::size_t>(N(k).succArcs[0])].flag, 0);
  EXPECT_EQ(Succs(3), (V{k, 4}));
  EXPECT_EQ(N(k).first->op, ir::o_goto);
  EXPECT_EQ(N(k).first->pos.line, 17);
  cg::CheckInvariants(P());
}

TEST_F(Graph, SplitNode) {
  Build(2, {{0, 1}});
  ir::Triade* a = Make(ir::o_assign, ir::tc_int, 4, {1});
  ir::Triade* b = Make(ir::o_assign, ir::tc_int, 4, {2});
  ir::Triade* last = N(0).last;
  cg::InsertTriadeBefore(P(), a, last);
  cg::InsertTriadeBefore(P(), b, last);
  std::int32_t k = cg::SplitNode(P(), b, true);
  EXPECT_EQ(Ops(0), (std::vector<std::uint8_t>{ir::o_assign, ir::o_assign, ir::o_goto}));
  EXPECT_EQ(Ops(k), (std::vector<std::uint8_t>{ir::o_goto}));
  EXPECT_EQ(Succs(0), V{k});
  EXPECT_EQ(Succs(k), V{1});
  EXPECT_EQ(last->node, k);
  EXPECT_EQ(FailureCode([&] { cg::SplitNode(P(), last, false); }), 15);
  cg::CheckInvariants(P());
}

TEST_F(Graph, MergeNodes) {
  Build(3, {{0, 1}, {1, 2}});
  EXPECT_FALSE(cg::MergeNodes(P(), 0, 2, false));  // 0 has a successor: nothing changes
  EXPECT_EQ(P().nArcs, 2);
  // 1 loses its arc and its goto, then takes 2's triads.
  cg::InsertTriadeBefore(P(), Make(ir::o_assign, ir::tc_int, 4, {1}), N(1).last);
  cg::KillTriade(P(), N(1).last);
  cg::KillArc(P(), 1);
  ir::Triade* ret = N(2).first;
  EXPECT_TRUE(cg::MergeNodes(P(), 1, 2, false));
  EXPECT_FALSE(N(2).alive);
  EXPECT_EQ(N(1).last, ret);
  EXPECT_EQ(ret->node, 1);
  cg::CheckInvariants(P());
}

TEST_F(Graph, ExchangeSuccessorsTwice) {
  Build(3, {{0, 1}, {0, 2}});
  cg::ExchangeSuccessors(P(), 0);
  EXPECT_EQ(Succs(0), (V{2, 1}));
  cg::ExchangeSuccessors(P(), 0);
  EXPECT_EQ(Succs(0), (V{1, 2}));
  EXPECT_EQ(FailureCode([&] { cg::ExchangeSuccessors(P(), 1); }), 15);
}

TEST_F(Graph, MovePredsAndSuccs) {
  Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
  cg::MovePreds(P(), 3, 1);
  EXPECT_EQ(N(3).nPred, 0);
  EXPECT_EQ(Preds(1), (V{0, 1, 2}));
  EXPECT_EQ(Succs(2), V{1});
  cg::MoveSuccs(P(), 0, 3);
  EXPECT_EQ(N(0).nSucc, 0);
  EXPECT_EQ(Succs(3), (V{1, 2}));
  EXPECT_EQ(Preds(2), V{3});
  cg::CheckInvariants(P());
}

// ---------------------------------------------------------------------------
// Editing triads

TEST_F(Graph, KillTriadesWarnsOnceAtTheFirstTriadWithALine) {
  const struct {
    const char* name;
    std::vector<std::pair<std::uint8_t, std::int32_t>> triads;  // op, line (0: none; -1: silent)
    std::int32_t warnedLine;                                     // 0: no warning
  } cases[] = {
      {"only a goto", {{ir::o_goto, 3}}, 0},
      {"a line after one without", {{ir::o_assign, 0}, {ir::o_assign, 8}, {ir::o_assign, 9}}, 8},
      {"a silent one first", {{ir::o_assign, -1}, {ir::o_assign, 12}}, 12},
      {"exempt ones", {{ir::o_trap, 4}, {ir::o_goto, 5}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    std::int32_t n = cg::AddNode(P());
    for (auto [op, line] : c.triads) {
      ir::Triade* t = Make(op, ir::tc_int, 4, {});
      if (line > 0) t->pos = xiEnv::TPOS(line, 0, 0);
      if (line < 0) {
        t->pos = xiEnv::TPOS(1, 0, 0);
        t->flags |= ir::tf_silent;
      }
      cg::PutTriadeLast(P(), t, n);
    }
    model_test::errors()->log.clear();
    ir::SetTraceObserver([](ir::Proc&, char letter, std::string_view) { EXPECT_EQ(letter, '0'); });
    cg::KillTriades(P(), N(n).first, c.warnedLine == 0);
    ir::SetTraceObserver(nullptr);
    EXPECT_EQ(model_test::errors()->log.size(), c.warnedLine == 0 ? 0u : 1u);
    EXPECT_EQ(N(n).first, nullptr);
  }
}

TEST_F(Graph, KillTriadesFreesResults) {
  std::int32_t n = cg::AddNode(P());
  std::int32_t v = DefineIn(n, 1);
  cg::KillTriades(P(), N(n).first, false);
  EXPECT_EQ(P().freeVars, v);
}

TEST_F(Graph, CopyTriadesBeforeRenamesResultsOfTheRun) {
  Build(2, {{0, 1}});
  std::int32_t outside = DefineIn(0, 7);
  std::int32_t x = DefineIn(1, 1);
  ir::Triade* second = UseIn(1, {x, outside});
  ir::Triade* stop = N(1).last;
  ir::Triade* first = P().vars[static_cast<std::size_t>(x)].def;
  std::int32_t local = ir::NewLocal(P(), nc::StrOf("i"), -1, 4);
  P().locals[static_cast<std::size_t>(local)].typeClass = ir::tc_int;
  P().locals[static_cast<std::size_t>(local)].size = 4;
  ir::UnlinkVarUse(P(), second->params[1]);
  ir::ParLocal(P(), second->params[1], local);  // the local is to become a variable
  cg::CopyTriadesBefore(P(), first, first, stop, -1, 0);  // f = l: nothing
  EXPECT_EQ(N(1).first, first);
  cg::CopyTriadesBefore(P(), first, stop, first, local, outside);
  ir::Triade* copy1 = N(1).first;
  ir::Triade* copy2 = copy1->next;
  EXPECT_EQ(copy2->next, first);
  EXPECT_NE(copy1->res, x);
  EXPECT_EQ(copy2->params[0]->index, copy1->res);       // the copy's own variable
  EXPECT_EQ(copy2->params[1]->kind, ir::pk_var);        // the local became a use
  EXPECT_EQ(copy2->params[1]->index, outside);
  EXPECT_NE(copy1->flags & ir::tf_silent, 0u);
  cg::CheckInvariants(P());
}

TEST_F(Graph, RemoveFiParam) {
  Build(5, {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {2, 4}, {3, 4}});
  std::int32_t a = DefineIn(0, 1), b = DefineIn(0, 2), c = DefineIn(0, 3);
  ir::Triade* fi = FiIn(4, {a, b, c});
  EXPECT_EQ(cg::RemoveFiParam(P(), fi, 1), fi);
  ASSERT_EQ(fi->params.size(), 2);
  EXPECT_EQ(fi->params[0]->index, a);
  EXPECT_EQ(fi->params[1]->index, c);
  ir::Triade* user = UseIn(4, {fi->res});
  EXPECT_EQ(cg::RemoveFiParam(P(), fi, 0), fi->next);
  EXPECT_EQ(fi->node, ir::kNoNode);
  EXPECT_EQ(user->params[0]->index, c);
}

// Removing an operand at each place of a phi whose variables are used
// more than once, and elsewhere too: the remaining operands keep their
// order and are renewed (owner, place, no last use), and each variable's
// uses list the phi's remaining uses first, the last operand's leading,
// then the other uses in their order, as relinking every operand would.
// Operands before the removed one move up when they are the fewer.
TEST_F(Graph, RemoveParamAtKeepsOperandsAndUseLists) {
  const struct {
    V vars;  // by index into the variables made: the phi's operands
    std::int32_t k;
  } cases[] = {
      {{0, 1, 0, 2, 0}, 0}, {{0, 1, 0, 2, 0}, 1}, {{0, 1, 0, 2, 0}, 2}, {{0, 1, 0, 2, 0}, 3},
      {{0, 1, 0, 2, 0}, 4}, {{0, 1}, 0},          {{0, 1}, 1},          {{1}, 0},
      {{2, 1, 0, 1, 2, 0}, 1}, {{2, 1, 0, 1, 2, 0}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.vars) + " less " + std::to_string(c.k));
    Fresh();
    Build(3, {{0, 1}, {1, 2}});
    V vars = {DefineIn(0, 1), DefineIn(0, 2), DefineIn(0, 3)};
    ir::Triade* before = UseIn(1, {vars[0], vars[1], vars[2]});
    V fiVars;
    for (std::int32_t i : c.vars) fiVars.push_back(vars[static_cast<std::size_t>(i)]);
    ir::Triade* fi = ir::NewTriadeInit(P(), static_cast<std::int32_t>(fiVars.size()), ir::o_fi, ir::tc_int, 4);
    for (std::size_t i = 0; i < fiVars.size(); ++i) ir::ParVarUse(P(), fi->params[static_cast<std::int32_t>(i)], fiVars[i]);
    ir::SetResultNewVar(P(), fi);
    cg::PutTriadeFirst(P(), fi, 2);
    ir::Triade* after = UseIn(2, {vars[0], vars[1], vars[2]});
    for (ir::Param* q : fi->params) q->lastUse = 1;
    // The expected lists: the phi's remaining uses (by operand number) in
    // reverse, then every other use in its order.
    std::vector<std::vector<std::pair<const ir::Triade*, std::int32_t>>> expected(vars.size());
    for (std::size_t v = 0; v < vars.size(); ++v) {
      for (std::int32_t i = static_cast<std::int32_t>(c.vars.size()) - 1; i >= 0; --i)
        if (i != c.k && c.vars[static_cast<std::size_t>(i)] == static_cast<std::int32_t>(v))
          expected[v].emplace_back(fi, i < c.k ? i : i - 1);
      for (ir::Param* q = P().vars[static_cast<std::size_t>(vars[v])].firstUse; q != nullptr; q = q->nextUse)
        if (q->triade != fi) expected[v].emplace_back(q->triade, q->paramNo);
    }
    ir::RemoveParamAt(P(), fi, c.k);
    V left = fiVars;
    left.erase(left.begin() + c.k);
    ASSERT_EQ(fi->params.size(), static_cast<std::int32_t>(left.size()));
    for (std::int32_t i = 0; i < fi->params.size(); ++i) {
      EXPECT_EQ(fi->params[i]->index, left[static_cast<std::size_t>(i)]);
      EXPECT_EQ(fi->params[i]->triade, fi);
      EXPECT_EQ(fi->params[i]->paramNo, i);
      EXPECT_EQ(fi->params[i]->lastUse, 0);
    }
    for (std::size_t v = 0; v < vars.size(); ++v) {
      std::vector<std::pair<const ir::Triade*, std::int32_t>> got;
      const ir::Param* prev = nullptr;
      for (ir::Param* q = P().vars[static_cast<std::size_t>(vars[v])].firstUse; q != nullptr; q = q->nextUse) {
        EXPECT_EQ(q->prevUse, prev);
        EXPECT_EQ(q->index, vars[v]);
        got.emplace_back(q->triade, q->paramNo);
        prev = q;
      }
      EXPECT_EQ(got, expected[v]) << "variable " << v;
    }
    // The array still grows by a copy at its end.
    if (!left.empty()) {
      ir::AppendParamCopy(P(), fi, 0);
      ASSERT_EQ(fi->params.size(), static_cast<std::int32_t>(left.size()) + 1);
      EXPECT_EQ(fi->params[fi->params.size() - 1]->index, left[0]);
    }
    EXPECT_EQ(before->params.size(), 3);
    EXPECT_EQ(after->params.size(), 3);
  }
}

// A phi losing and gaining operands one at a time, as the arms of a switch
// are sent to its join, with other edits in between: uses of its variables
// linked in front of its own, an operand given a position or a last-use
// mark, an operand replaced by a copy of another.  After each removal and
// each copy appended, whether the operands were known to be renewed or
// not, each is renewed and each variable's uses list the phi's first (the
// last operand's leading), then the others in their order.
TEST_F(Graph, RenewedOperandsThroughEditsBetweenRemovalsAndCopies) {
  std::mt19937 rng(23);
  Build(3, {{0, 1}, {1, 2}});
  V vars = {DefineIn(0, 1), DefineIn(0, 2), DefineIn(0, 3)};
  UseIn(1, {vars[0], vars[1], vars[2]});
  V model = {0, 1, 0, 2, 0, 1, 2, 0};  // the phi's operands, by index into vars
  ir::Triade* fi = ir::NewTriadeInit(P(), static_cast<std::int32_t>(model.size()), ir::o_fi, ir::tc_int, 4);
  for (std::size_t i = 0; i < model.size(); ++i)
    ir::ParVarUse(P(), fi->params[static_cast<std::int32_t>(i)], vars[static_cast<std::size_t>(model[i])]);
  ir::SetResultNewVar(P(), fi);
  cg::PutTriadeFirst(P(), fi, 2);
  UseIn(2, {vars[0], vars[1], vars[2]});
  using Uses = std::vector<std::pair<const ir::Triade*, std::int32_t>>;
  auto uses = [&](std::int32_t v) {
    Uses got;
    const ir::Param* prev = nullptr;
    for (ir::Param* q = P().vars[static_cast<std::size_t>(vars[static_cast<std::size_t>(v)])].firstUse; q != nullptr;
         q = q->nextUse) {
      EXPECT_EQ(q->prevUse, prev);
      got.emplace_back(q->triade, q->paramNo);
      prev = q;
    }
    return got;
  };
  // The lists once the phi's operands (the model) are renewed.
  auto renewed = [&] {
    std::vector<Uses> expected(vars.size());
    for (std::size_t v = 0; v < vars.size(); ++v) {
      for (std::int32_t i = static_cast<std::int32_t>(model.size()) - 1; i >= 0; --i)
        if (model[static_cast<std::size_t>(i)] == static_cast<std::int32_t>(v)) expected[v].emplace_back(fi, i);
      for (const auto& use : uses(static_cast<std::int32_t>(v)))
        if (use.first != fi) expected[v].push_back(use);
    }
    return expected;
  };
  auto pick = [&](std::size_t n) { return static_cast<std::int32_t>(rng() % n); };
  std::int32_t known = 0, unknown = 0;
  for (std::int32_t step = 0; step < 600; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    std::int32_t r = pick(fi->params.size());
    switch (rng() % 6) {
      case 0:
      case 1: {
        bool remove = model.size() > 2 && (model.size() > 12 || rng() % 2 == 0);
        (fi->params.Renewed() ? known : unknown) += 1;
        if (remove) model.erase(model.begin() + r);
        else model.push_back(model[static_cast<std::size_t>(r)]);
        std::vector<Uses> expected = renewed();
        if (remove) ir::RemoveParamAt(P(), fi, r);
        else ir::AppendParamCopy(P(), fi, r);
        ASSERT_EQ(fi->params.size(), static_cast<std::int32_t>(model.size()));
        EXPECT_TRUE(fi->params.Renewed());
        for (std::int32_t i = 0; i < fi->params.size(); ++i) {
          const ir::Param* q = fi->params[i];
          EXPECT_EQ(q->index, vars[static_cast<std::size_t>(model[static_cast<std::size_t>(i)])]);
          EXPECT_EQ(q->triade, fi);
          EXPECT_EQ(q->paramNo, i);
          EXPECT_EQ(q->lastUse, 0);
          EXPECT_TRUE(q->pos.line == xiEnv::nullPos.line && q->pos.file == xiEnv::nullPos.file &&
                      q->pos.col == xiEnv::nullPos.col);
        }
        for (std::size_t v = 0; v < vars.size(); ++v) EXPECT_EQ(uses(static_cast<std::int32_t>(v)), expected[v]) << v;
        break;
      }
      case 2: UseIn(1 + pick(2), {vars[static_cast<std::size_t>(pick(vars.size()))]}); break;
      case 3: ir::SetParamPos(fi->params[r], xiEnv::TPOS(5 + r, 0, 1)); break;
      case 4: ir::MarkLastUse(fi->params[r]); break;
      default: {
        std::int32_t from = pick(fi->params.size());
        ir::ReleaseVarUse(P(), fi->params[r]);
        ir::CopyParamAll(P(), fi->params[from], fi->params[r]);
        model[static_cast<std::size_t>(r)] = model[static_cast<std::size_t>(from)];
        break;
      }
    }
  }
  EXPECT_GT(known, 50);
  EXPECT_GT(unknown, 50);
}

// The arcs of a node of many predecessors, removed from the front and the
// middle: every remaining arc is still found at its place.
TEST_F(Graph, ArcPlacesAfterRemovals) {
  Build(8, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}, {6, 7}});
  V arcs(N(7).predArcs.begin(), N(7).predArcs.begin() + N(7).nPred);
  for (std::int32_t a : arcs) EXPECT_EQ(N(7).predArcs[static_cast<std::size_t>(cg::PredIndex(P(), a))], a);
  for (std::size_t gone : {0u, 2u, 5u}) {
    cg::KillArc(P(), arcs[gone]);
    arcs[gone] = -1;
    std::int32_t i = 0;
    for (std::int32_t a : arcs) {
      if (a < 0) continue;
      EXPECT_EQ(cg::PredIndex(P(), a), i++);
      EXPECT_EQ(cg::SuccIndex(P(), a), 0);
    }
    EXPECT_EQ(N(7).nPred, i);
  }
}

// A join of 60 predecessors loses runs of arcs at its front, its back and
// its middle (runs longer than a search goes before it records the places
// of the whole list) and gains arcs at its end, new ones or those of
// another node moved to it (their recorded places are those they had
// there); then its arcs are asked for, from the last or from the first.
// Each answer is the arc's place in the list.
TEST_F(Graph, ArcPlacesOfAJoinAfterRunsOfRemovals) {
  constexpr std::int32_t kArms = 60, kJoin = kArms + 1, kSide = kJoin + 1;
  std::vector<std::pair<std::int32_t, std::int32_t>> edges = {{1, kSide}, {2, kSide}, {3, kSide}};
  for (std::int32_t i = 1; i <= kArms; ++i) edges.insert(edges.end(), {{0, i}, {i, kJoin}});
  enum Where { kFront, kBack, kMiddle, kAdded, kMoved };
  struct Case {
    const char* name;
    std::vector<std::pair<Where, std::int32_t>> edits;  // where, how many
    bool backwards;                                     // asked from the last arc
  } const cases[] = {
      {"front run, asked from the back", {{kFront, 30}}, true},
      {"front run, asked from the front", {{kFront, 30}}, false},
      {"back run", {{kBack, 25}}, true},
      {"middle run", {{kMiddle, 20}}, true},
      {"front run, then arcs added", {{kFront, 20}, {kAdded, 10}}, true},
      {"arcs added, then a front run", {{kAdded, 10}, {kFront, 40}}, true},
      {"front run, then arcs moved in", {{kFront, 59}, {kMoved, 1}}, false},
      {"arcs moved in, then a front run", {{kMoved, 1}, {kFront, 45}}, true},
      {"mixed", {{kMiddle, 5}, {kFront, 18}, {kAdded, 3}, {kMoved, 1}, {kBack, 4}, {kFront, 17}}, false},
  };
  for (const Case& c : cases) {
    Fresh();
    Build(kSide + 1, edges);
    std::int32_t added = 0;
    for (auto [where, count] : c.edits)
      for (std::int32_t k = 0; k < count; ++k) {
        const ir::NodeType& join = N(kJoin);
        if (where == kAdded || where == kMoved) {
          if (where == kAdded) cg::NewArc(P(), 1 + added++ % kArms, kJoin, 1, 0);
          else cg::MovePreds(P(), kSide, kJoin);
          continue;
        }
        std::int32_t at = where == kFront ? 0 : where == kBack ? join.nPred - 1 : join.nPred / 2;
        cg::KillArc(P(), join.predArcs[static_cast<std::size_t>(at)]);
      }
    V arcs(N(kJoin).predArcs.begin(), N(kJoin).predArcs.begin() + N(kJoin).nPred);
    for (std::size_t k = 0; k < arcs.size(); ++k) {
      std::size_t i = c.backwards ? arcs.size() - 1 - k : k;
      EXPECT_EQ(cg::PredIndex(P(), arcs[i]), static_cast<std::int32_t>(i)) << c.name;
    }
    for (std::size_t i = 0; i < arcs.size(); ++i)
      EXPECT_EQ(cg::PredIndex(P(), arcs[i]), static_cast<std::int32_t>(i)) << c.name << ", asked again";
  }
}

TEST_F(Graph, RemoveFiParamKeepsAFlaggedOperand) {
  Build(3, {{0, 1}, {0, 2}, {1, 2}});
  std::int32_t a = DefineIn(0, 1), b = DefineIn(0, 2);
  ir::Triade* fi = FiIn(2, {a, b});
  fi->params[1]->opFlags = 2;
  EXPECT_EQ(cg::RemoveFiParam(P(), fi, 0), fi);
  ASSERT_EQ(fi->params.size(), 1);
  EXPECT_EQ(fi->params[0]->opFlags, 2);
}

TEST_F(Graph, SimplifyFiOfOnlyItself) {
  Build(3, {{0, 1}, {1, 2}, {2, 1}});
  ir::Triade* fi = ir::NewTriadeInit(P(), 2, ir::o_fi, ir::tc_int, 4);
  ir::SetResultNewVar(P(), fi);
  std::int32_t v = fi->res;
  ir::ParVarUse(P(), fi->params[0], v);
  ir::ParVarUse(P(), fi->params[1], v);
  cg::PutTriadeFirst(P(), fi, 1);
  ir::Triade* user = UseIn(2, {v});
  std::int32_t l = ir::NewLocal(P(), nc::StrOf("x"), -1, 4);
  ir::Triade* store = ir::NewTriadeTagged(P(), 1, ir::o_store, ir::tag_local, ir::tc_int, 4);
  store->res = l;
  ir::ParVarUse(P(), store->params[0], v);
  cg::InsertTriadeBefore(P(), store, N(2).last);
  cg::SimplifyFi(P(), fi);
  EXPECT_EQ(user->params[0]->kind, ir::pk_none);
  EXPECT_EQ(store->node, ir::kNoNode);  // the store of nothing is gone
  EXPECT_EQ(fi->node, ir::kNoNode);
  EXPECT_EQ(P().freeVars, v);
}

TEST_F(Graph, ReplaceVarByAUseOfItselfStopsAtOnce) {
  // A loop-header fi v = fi(a, v) and another use of v with another flag
  // byte at the head of v's use list.
  Build(4, {{0, 1}, {1, 2}, {2, 1}, {1, 3}});
  std::int32_t a = DefineIn(0, 1);
  ir::Triade* fi = ir::NewTriadeInit(P(), 2, ir::o_fi, ir::tc_int, 4);
  ir::SetResultNewVar(P(), fi);
  std::int32_t v = fi->res;
  ir::ParVarUse(P(), fi->params[0], a);
  ir::ParVarUse(P(), fi->params[1], v);
  cg::PutTriadeFirst(P(), fi, 1);
  ir::Triade* sub = UseIn(2, {a, v});
  sub->params[1]->opFlags = 1;  // subtracted
  ASSERT_EQ(Uses(v).front(), sub->params[1]);
  ir::Param* p = fi->params[1];
  cg::ReplaceVarBy(P(), v, p);
  EXPECT_EQ(Uses(v), (std::vector<ir::Param*>{sub->params[1], fi->params[1]}));
  EXPECT_EQ(sub->params[1]->opFlags, 1);
  // The same through RemoveFiParam on the header fi.
  EXPECT_EQ(cg::RemoveFiParam(P(), fi, 0), fi->next);
  EXPECT_EQ(fi->node, ir::kNoNode);
}

TEST_F(Graph, MoveAndCloneTriades) {
  Build(2, {{0, 1}});
  ir::Triade* a = Make(ir::o_assign, ir::tc_int, 4, {1});
  ir::Triade* b = Make(ir::o_assign, ir::tc_int, 4, {2});
  cg::InsertTriadeBefore(P(), a, N(0).last);
  cg::InsertTriadeBefore(P(), b, N(0).last);
  cg::MoveTriadesBefore(P(), a, b, N(1).last);
  EXPECT_EQ(Ops(0), (std::vector<std::uint8_t>{ir::o_goto}));
  EXPECT_EQ(Ops(1), (std::vector<std::uint8_t>{ir::o_assign, ir::o_assign, ir::o_ret}));
  EXPECT_EQ(a->node, 1);
  ir::Triade* c = cg::CloneTriade(P(), a);
  EXPECT_EQ(c->node, ir::kNoNode);
  EXPECT_EQ(c->params[0]->kind, ir::pk_intconst);
  ir::SetResultNewVar(P(), a);
  EXPECT_EQ(FailureCode([&] { cg::CloneTriade(P(), a); }), 15);
}

}  // namespace
