// Return selection and goto simplification.
//
// OptimizeReturns (once per procedure, before SSA form) turns a branch
// whose two arms only return the integers 0 and 1 into one return of a
// select; the comparison rules try the same inside the simplifier.
// SimplifyGoto, the simplifier's rule for o_goto, merges a node into its
// only successor's sole predecessor, or sends the predecessors of a node
// that holds nothing but phi triads and a goto straight to its successor.
#include <algorithm>
#include <vector>

#include "natcomp/triadopt/Optimize_internal.h"

namespace Optimize {

using namespace detail;

namespace {

constexpr std::int32_t kMaxChain = 10000;

// The return at the end of an arm: from the arc's target through nodes of
// one predecessor that begin with a goto.  NIL when the arm is no such
// chain ending in a node of one predecessor that begins with o_ret.
Triade* ArmReturn(Proc& p, std::int32_t target, std::vector<Triade*>& gotos) {
  for (std::int32_t steps = 0; steps < kMaxChain; ++steps) {
    const ir::NodeType& n = Node(p, target);
    if (n.nPred != 1 || n.first == nullptr) return nullptr;
    if (n.first->op == ir::o_ret) return n.first;
    if (n.first->op != ir::o_goto || n.nSucc != 1) return nullptr;
    gotos.push_back(n.first);
    target = n.succs[0];
  }
  return nullptr;
}

bool ReturnsZeroOrOne(const Triade* r, bool& one) {
  if (r->params.size() != 1 || !IsIntConst(r->params[0])) return false;
  const Param* q = r->params[0];
  if (!Fits(q, r->resClass, r->resSize)) return false;
  if (Calc::CalcIsZero(q->Value(), r->resClass, r->resSize)) {
    one = false;
    return true;
  }
  if (Calc::CalcCompareInt(pcK::sb_equ, q->Value(), 1, r->resClass, r->resSize)) {
    one = true;
    return true;
  }
  return false;
}

bool IsLoopHeader(const Proc& p, std::int32_t n) {
  for (std::int32_t l = 0; l < p.nLoops; ++l) {
    const ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
    if (loop.nodeSet != nullptr && p.arcs[static_cast<std::size_t>(loop.backArc)].to == n) return true;
  }
  return false;
}

// M is a predecessor of OF: its successors and OF's predecessors are
// searched side by side, the first from the front and the second from the
// back, until the shorter is done.  An arc bypassing a node keeps its
// place among its source's successors and is put last among its target's
// predecessors, so that in a switch of thousands of cases whose arms are
// sent to one join the arc is found in a few steps where either list alone
// took a walk over thousands.
bool IsPred(const Proc& p, std::int32_t m, std::int32_t of) {
  const ir::NodeType& n = p.nodes[static_cast<std::size_t>(of)];
  const ir::NodeType& from = p.nodes[static_cast<std::size_t>(m)];
  const std::int32_t steps = std::min(from.nSucc, n.nPred);
  for (std::int32_t i = 0; i < steps; ++i)
    if (from.succs[static_cast<std::size_t>(i)] == of || n.preds[static_cast<std::size_t>(n.nPred - 1 - i)] == m)
      return true;
  return false;
}

// S, of one predecessor N, becomes part of N in place of N's goto t.
void MergeInto(Proc& p, Triade* t, std::int32_t n, std::int32_t s) {
  // Without loops, the dominators lose s and its arc alone: they are
  // updated, not made anew.
  bool update = p.loopsValid && p.nLoops == 0;
  bool domValid = p.domValid, arcDomValid = p.arcDomValid, orderValid = p.orderValid;
  std::int32_t arc = Node(p, n).succArcs[0];
  while (Node(p, s).first != nullptr && Node(p, s).first->op == ir::o_fi)
    ControlGraph::SimplifyFi(p, Node(p, s).first);
  while (Triade* x = Node(p, s).first) {
    ControlGraph::UnlinkTriade(p, x);
    ControlGraph::InsertTriadeBefore(p, x, t);
  }
  ControlGraph::KillTriade(p, t);
  ControlGraph::KillArcKeep(p, Node(p, n).succArcs[0], false);
  ControlGraph::MoveSuccs(p, s, n);
  ControlGraph::KillNode(p, s, false, false);
  ControlGraph::GraphChanged(p);
  p.loopsValid = false;
  if (update) {
    // The paths through S go on to its successors, now N's; the walk that
    // numbers the nodes meets them from N as it did from S.
    if (!orderValid || !ControlGraph::DropFromOrder(p, s, {ControlGraph::WalkAfterDrop::merged}))
      ControlGraph::TopSort(p);
    // A path to a node of the new graph is an old path without S and its
    // arc: every other node keeps its dominators but those two.
    ControlGraph::TakeOutOfDominators(p, s, arc, domValid, arcDomValid);
    // A graph without a cycle keeps none when a node joins its one
    // predecessor: the search for loops would find none again.
    p.loopsValid = true;
  }
  ControlGraph::FindLoops(p);
  ControlGraph::FindArcsDominators(p);
  ControlGraph::FindDominators(p);
  p.opt.changed = true;
}

// N holds only phis and the goto t to S: N's predecessors go to S.
void Forward(Proc& p, Triade* t, std::int32_t n, std::int32_t s) {
  std::int32_t through = Node(p, n).succArcs[0];
  // Without loops, N (unreachable after the change) is removed here, as
  // the rebuild after the sweep would, and the dominators are brought up to
  // date instead of made anew there.
  bool update = p.loopsValid && p.nLoops == 0;
  bool domValid = p.domValid, arcDomValid = p.arcDomValid, orderValid = p.orderValid;
  for (Triade* f = Node(p, n).first; f != t; f = f->next)
    for (Param* q : f->params) {
      Triade* d = DefOf(p, q);
      if (d != nullptr && d->op == ir::o_fi && d->node == s) return;
    }
  std::vector<std::int32_t> arcs(Node(p, n).predArcs.begin(), Node(p, n).predArcs.begin() + Node(p, n).nPred);
  std::int32_t oldPreds = Node(p, s).nPred;
  for (std::size_t i = 0; i < arcs.size(); ++i) {
    RetargetArc(p, arcs[i], s, through);
    // The copy of the operand for N's arc reads a phi of N: take that
    // phi's operand for this predecessor.
    for (Triade* f = Node(p, s).first; f != nullptr && f->op == ir::o_fi; f = f->next) {
      Param* q = f->params[f->params.size() - 1];
      Triade* d = DefOf(p, q);
      if (d == nullptr || d->op != ir::o_fi || d->node != n) continue;
      d->flags |= ir::tf_silent;
      Param* src = d->params[static_cast<std::int32_t>(i)];
      ir::ReleaseVarUse(p, q);
      ir::CopyParamAll(p, src, q);
    }
  }
  // Phis of N still read elsewhere move into S.
  std::vector<Triade*> moving;
  for (Triade* f = Node(p, n).first; f != t; f = f->next) {
    bool outside = false;
    for (Param* u = FirstUse(p, f->res); u != nullptr; u = u->nextUse)
      outside = outside || !(u->triade->op == ir::o_fi && u->triade->node == s);
    if (outside) moving.push_back(f);
  }
  for (Triade* f : moving) {
    ir::ParamArray old = f->params;
    ir::ParamArray fresh = ir::NewParams(p, oldPreds + old.size(), f);
    for (std::int32_t i = 0; i < oldPreds; ++i) ir::ParNone(fresh[i]);
    for (std::int32_t i = 0; i < old.size(); ++i) ir::MoveParamAll(p, old[i], fresh[oldPreds + i]);
    f->params = fresh;
    ControlGraph::UnlinkTriade(p, f);
    ControlGraph::PutTriadeFirst(p, f, s);
  }
  ControlGraph::KillArc(p, through);
  ControlGraph::SilenceNode(p, n);
  p.opt.changed = true;
  // The sweep ends here so that it starts again from the entry, the rules
  // of the nodes before N seeing the change before the ones after it.  In
  // a procedure of many nodes that restart walked every node before N once
  // for each node forwarded (the arms of a switch of thousands of cases):
  // with the graph information up to date, its sweep goes on, as after a
  // merge, and the next sweep sees the change.
  p.opt.graphChanged = !update || p.nNodes < kManyNodes;
  if (update) {
    // N alone has become unreachable, and the walk that numbers the nodes
    // meets S where it met N: N leaves the numbering, else the nodes are
    // numbered anew.  Removing unreachable nodes changes neither the
    // numbering nor a path.
    if (orderValid && ControlGraph::DropFromOrder(p, n, {ControlGraph::WalkAfterDrop::bypassed, s, through}))
      ControlGraph::KillNode(p, n, true, false);
    else
      ControlGraph::KillUnreachableNodes(p, false);
    p.orderValid = true;
    ControlGraph::TakeOutOfDominators(p, n, through, domValid, arcDomValid);
  }
}

}  // namespace

bool TryReturnSelect(Proc& p, Triade* t) {
  if (t->resClass == ir::tc_float) return false;
  std::int32_t n = t->node;
  if (Node(p, n).nSucc != 2) return false;
  std::vector<Triade*> gotos;
  Triade* r0 = ArmReturn(p, Node(p, n).succs[0], gotos);
  Triade* r1 = r0 != nullptr ? ArmReturn(p, Node(p, n).succs[1], gotos) : nullptr;
  if (r0 == nullptr || r1 == nullptr || r0 == r1) return false;
  if (r0->resClass != r1->resClass || r0->resSize != r1->resSize) return false;
  if (t->opSize == 8 || t->resSize == 8 || r0->opSize == 8) return false;
  bool one0 = false, one1 = false;
  if (!ReturnsZeroOrOne(r0, one0) || !ReturnsZeroOrOne(r1, one1) || one0 == one1) return false;
  if (t->op == ir::o_ifle && Has(t, tf_unsignedCmp)) return false;
  Triade* sel = ir::NewTriadeInit(p, 4, t->op == ir::o_ifeq ? ir::o_seleq : ir::o_selle, t->resClass, t->resSize);
  sel->resClass = r0->resClass;
  sel->resSize = r0->resSize;
  sel->pos = t->pos;
  ir::CopyParam(p, t->params[0], sel->params[0], true);
  ir::CopyParam(p, t->params[1], sel->params[1], true);
  ir::CopyParam(p, r0->params[0], sel->params[2], true);
  ir::CopyParam(p, r1->params[0], sel->params[3], true);
  ir::SetResultNewVar(p, sel);
  ControlGraph::InsertTriadeBefore(p, sel, t);
  Triade* ret = ir::CopyTriade(p, r0, 1);
  ret->flags = r0->flags & ~ir::tf_silent;
  ret->pos = t->pos;
  ir::ParVarUse(p, ret->params[0], sel->res);
  ControlGraph::InsertTriadeBefore(p, ret, t);
  ControlGraph::KillTriade(p, t);
  r0->flags |= ir::tf_silent;
  r1->flags |= ir::tf_silent;
  for (Triade* g : gotos) g->flags |= ir::tf_silent;
  ControlGraph::KillArc(p, Node(p, n).succArcs[1]);
  ControlGraph::KillArc(p, Node(p, n).succArcs[0]);
  p.opt.changed = true;
  p.opt.graphChanged = true;
  return true;
}

void OptimizeReturns(Proc& p) {
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = Node(p, n);
    if (!node.alive || node.last == nullptr) continue;
    if (node.last->op == ir::o_ifeq || node.last->op == ir::o_ifle) TryReturnSelect(p, node.last);
  }
  if (p.opt.graphChanged) {
    ControlGraph::KillUnreachableNodes(p, false);
    ControlGraph::FindLoops(p);
    ControlGraph::FindArcsDominators(p);
    ControlGraph::FindDominators(p);
  }
}

Triade* SimplifyGoto(Proc& p, Triade* t) {
  std::int32_t n = t->node;
  if (Node(p, n).nSucc != 1 || Node(p, n).last != t) return nullptr;
  ControlGraph::FindLoops(p);
  std::int32_t s = Node(p, n).succs[0];
  if (s == n || IsLoopHeader(p, n) || IsLoopHeader(p, s)) return nullptr;
  Triade* sFirst = Node(p, s).first;
  if (sFirst != nullptr && sFirst->op == ir::o_fi && Node(p, s).nPred > 0)
    for (std::int32_t i = 0; i < Node(p, n).nPred; ++i)
      if (IsPred(p, Node(p, n).preds[static_cast<std::size_t>(i)], s)) return nullptr;
  if (Node(p, s).nPred == 1) {
    MergeInto(p, t, n, s);
    return nullptr;
  }
  bool onlyPhis = Node(p, n).first == t || (t->prev != nullptr && t->prev->op == ir::o_fi);
  if (onlyPhis && n != 0 && Node(p, n).nPred > 0) Forward(p, t, n, s);
  return nullptr;
}

}  // namespace Optimize
