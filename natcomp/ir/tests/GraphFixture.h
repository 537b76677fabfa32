// Shared set-up of the triad and flow-graph tests: the object model with
// its value factory, the back-end modules, the shared constants, and a
// fresh procedure per test, with helpers that build small graphs.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/model/tests/ModelFixture.h"

namespace graph_test {

inline void SetUpGraphs() {
  static bool done = false;
  if (done) return;
  done = true;
  model_test::SetUpModel();
  irDump::Init();
  Calc::InitConstants();
}

// Runs f and answers the code of the internal failure it stops with; -9999
// when it returns normally.
template <class F>
int FailureCode(F f) {
  try {
    f();
  } catch (const nc::InternalFailure& e) {
    return e.code();
  }
  return -9999;
}

class GraphTest : public ::testing::Test {
public:
  static void SetUpTestSuite() { SetUpGraphs(); }
  void SetUp() override { Fresh(); }
  void TearDown() override { proc.reset(); }

  // Starts a new procedure.
  void Fresh() {
    proc.reset();
    proc = std::make_unique<ir::Proc>();
    ControlGraph::NewGraph(*proc);
    ir::NewLocals(*proc);
    ControlGraph::Init(*proc);
    ProcMade(*proc);
  }

  // Told of every procedure Fresh makes (the fixtures of the back end
  // attach their test switches to it).
  virtual void ProcMade(ir::Proc&) {}

  ir::Proc& P() { return *proc; }
  ir::NodeType& N(std::int32_t n) { return P().nodes[static_cast<std::size_t>(n)]; }

  // An integer constant of class int and the size.
  static pcK::value_rec* Int(std::int32_t x, std::uint8_t size = 4) { return Calc::CalcNewInt(x, size); }

  // `op` with operands made by the fillers, not in a node.
  ir::Triade* Make(std::uint8_t op, std::uint8_t cls, std::uint8_t size, std::initializer_list<std::int32_t> consts) {
    ir::Triade* t = ir::NewTriadeInit(P(), static_cast<std::int32_t>(consts.size()), op, cls, size);
    std::int32_t i = 0;
    for (std::int32_t c : consts) ir::ParConst(t->params[i++], Int(c, size));
    return t;
  }

  // A new variable v = o_assign int4 #x at the end of node n (before its
  // terminator when it has one).
  std::int32_t DefineIn(std::int32_t n, std::int32_t x) {
    ir::Triade* t = Make(ir::o_assign, ir::tc_int, 4, {x});
    ir::SetResultNewVar(P(), t);
    ir::Triade* last = N(n).last;
    if (last != nullptr && (ir::Attr(last->op) & ir::a_endsNode) != 0) ControlGraph::InsertTriadeBefore(P(), t, last);
    else ControlGraph::PutTriadeLast(P(), t, n);
    return t->res;
  }

  // A triad that uses the variables (o_add int4), put before n's terminator.
  ir::Triade* UseIn(std::int32_t n, std::initializer_list<std::int32_t> vars) {
    ir::Triade* t = ir::NewTriadeInit(P(), static_cast<std::int32_t>(vars.size()), ir::o_add, ir::tc_int, 4);
    std::int32_t i = 0;
    for (std::int32_t v : vars) ir::ParVarUse(P(), t->params[i++], v);
    ir::SetResultNewVar(P(), t);
    ir::Triade* last = N(n).last;
    if (last != nullptr && (ir::Attr(last->op) & ir::a_endsNode) != 0) ControlGraph::InsertTriadeBefore(P(), t, last);
    else ControlGraph::PutTriadeLast(P(), t, n);
    return t;
  }

  // A fi at the head of n using the variables, one per predecessor.
  ir::Triade* FiIn(std::int32_t n, std::initializer_list<std::int32_t> vars) {
    ir::Triade* t = ir::NewTriadeInit(P(), static_cast<std::int32_t>(vars.size()), ir::o_fi, ir::tc_int, 4);
    std::int32_t i = 0;
    for (std::int32_t v : vars) ir::ParVarUse(P(), t->params[i++], v);
    ir::SetResultNewVar(P(), t);
    ControlGraph::PutTriadeFirst(P(), t, n);
    return t;
  }

  // The triad that ends a node with k successors.
  ir::Triade* Terminator(std::int32_t k) {
    switch (k) {
      case 0: return ir::NewTriadeInit(P(), 0, ir::o_ret, ir::tc_void, 0);
      case 1: return ir::NewTriadeInit(P(), 0, ir::o_goto, ir::tc_void, 0);
      case 2: return Make(ir::o_ifeq, ir::tc_int, 4, {0, 1});
      default: return Make(ir::o_case, ir::tc_int, 4, {0});
    }
  }

  // Replaces the terminator of n by one that fits its successor count.
  void FixEnd(std::int32_t n) {
    ir::Triade* last = N(n).last;
    if (last != nullptr && (ir::Attr(last->op) & ir::a_endsNode) != 0) ControlGraph::KillTriade(P(), last);
    ControlGraph::PutTriadeLast(P(), Terminator(N(n).nSucc), n);
  }

  // n nodes 0 .. n-1 with the arcs in the order given and fitting ends.
  void Build(std::int32_t n, const std::vector<std::pair<std::int32_t, std::int32_t>>& arcs) {
    for (std::int32_t i = 0; i < n; ++i) ControlGraph::AddNode(P());
    for (auto [a, b] : arcs) ControlGraph::NewArc(P(), a, b, 1, 0);
    for (std::int32_t i = 0; i < n; ++i) ControlGraph::PutTriadeLast(P(), Terminator(N(i).nSucc), i);
  }

  std::vector<std::int32_t> Succs(std::int32_t n) {
    return {N(n).succs.begin(), N(n).succs.begin() + N(n).nSucc};
  }
  std::vector<std::int32_t> Preds(std::int32_t n) {
    return {N(n).preds.begin(), N(n).preds.begin() + N(n).nPred};
  }
  std::vector<std::int32_t> Frontier(std::int32_t n) {
    const auto& f = P().frontier[static_cast<std::size_t>(n)];
    return {f.begin(), f.begin() + P().frontierCount[static_cast<std::size_t>(n)]};
  }
  // The uses of variable v, head first.
  std::vector<ir::Param*> Uses(std::int32_t v) {
    std::vector<ir::Param*> out;
    for (ir::Param* u = ir::FirstVarUse(P(), v); u != nullptr; u = u->nextUse) out.push_back(u);
    return out;
  }

  std::unique_ptr<ir::Proc> proc;
};

}  // namespace graph_test
