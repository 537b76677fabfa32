// Natural loops: one loop per back arc, each with a pre-header (made when
// the graph has no suitable node), its exits, the nodes' loop depths and
// innermost loops, and a table sorted so that inner loops come first.
#include <vector>

#include "natcomp/ir/ControlGraph_internal.h"
#include "natcomp/ir/ControlGraph_sets.h"

namespace ControlGraph {

using namespace detail;

namespace {

bool InUse(const ir::LoopType& l) { return l.nodeSet != nullptr; }

std::int32_t NewLoop(Proc& p, std::int32_t k) {
  std::int32_t l = 0;
  while (l < p.nLoops && InUse(p.loops[static_cast<std::size_t>(l)])) ++l;
  if (l == p.nLoops) {
    if (static_cast<std::size_t>(p.nLoops) == p.loops.size()) p.loops.resize(std::max<std::size_t>(1, 2 * p.loops.size()));
    ++p.nLoops;
  }
  ir::LoopType& loop = Loop(p, l);
  loop.nodeSet = nullptr;
  SetSize(&p.setHeap, loop.nodeSet, p.nNodes);
  SetClear(loop.nodeSet, p.nNodes);
  loop.exits = nullptr;
  Arc(p, k).loop = l;
  loop.backArc = k;
  std::int32_t h = Arc(p, k).to;
  std::int32_t source = Arc(p, k).from;
  SetIncl(loop.nodeSet, h);
  std::vector<std::int32_t> stack;
  if (!SetIn(loop.nodeSet, source)) {
    SetIncl(loop.nodeSet, source);
    stack.push_back(source);
  }
  while (!stack.empty()) {
    std::int32_t m = stack.back();
    stack.pop_back();
    const ir::NodeType& node = Node(p, m);
    for (std::int32_t i = 0; i < node.nPred; ++i) {
      std::int32_t q = At(node.preds, i);
      if (SetIn(loop.nodeSet, q)) continue;
      SetIncl(loop.nodeSet, q);
      stack.push_back(q);
    }
  }
  return l;
}

// Splits the fi triads of header h between h (the back value and the value
// from the pre-header) and copies of them in the pre-header P (the values of
// the entering arcs); `back` is the back arc's position among h's former
// predecessors.
void SplitFis(Proc& p, std::int32_t h, std::int32_t pre, std::int32_t back) {
  for (Triade* f = Node(p, h).first; f != nullptr && f->op == ir::o_fi; f = f->next) {
    std::int32_t n = f->params.size();
    Triade* c = ir::CopyTriade(p, f, n - 1);
    PutTriadeFirst(p, c, pre);
    std::int32_t origin = p.vars[static_cast<std::size_t>(nc::Idx(f->res, p.nVars))].origin;
    std::int32_t v = 0;
    ir::NewVar(p, origin, v, c);
    c->res = v;
    ir::ParamArray merged = ir::NewParams(p, 2, f);
    std::int32_t next = 0;
    for (std::int32_t i = 0; i < n; ++i) ir::CopyParam(p, f->params[i], i == back ? merged[0] : c->params[next++], true);
    for (ir::Param* q : f->params) ir::ReleaseVarUse(p, q);
    ir::ParVarUse(p, merged[1], v);
    f->params = merged;
  }
}

void SimplifyFis(Proc& p, std::int32_t n) {
  for (Triade* t = Node(p, n).first; t != nullptr && t->op == ir::o_fi;) t = SimplifyFi(p, t);
}

void MakePreHeader(Proc& p, std::int32_t l) {
  std::int32_t e = Loop(p, l).backArc;
  std::int32_t h = Arc(p, e).to;
  if (Node(p, h).nPred == 2) {
    std::int32_t q = At(Node(p, h).preds, At(Node(p, h).predArcs, 0) == e ? 1 : 0);
    if (Node(p, q).nSucc == 1) {
      Loop(p, l).preheader = q;
      return;
    }
  }
  std::int32_t pre = AddNode(p);
  Loop(p, l).preheader = pre;
  // Dominators by hand: P dominates exactly what h dominates and is
  // dominated by h's strict dominators.
  PlaceAboveInDominatorTree(p, pre, h);
  p.domValid = true;
  p.pdomValid = false;
  for (std::int32_t m = 0; m < p.nLoops; ++m) {
    ir::LoopType& other = p.loops[static_cast<std::size_t>(m)];
    if (m != l && InUse(other) && SetIn(other.nodeSet, h)) SetIncl(other.nodeSet, pre);
  }
  // The entering arcs now enter P, in their order.
  std::int32_t back = 0;
  for (std::int32_t i = 0; i < Node(p, h).nPred; ++i) {
    std::int32_t a = At(Node(p, h).predArcs, i);
    if (a == e) {
      back = i;
      continue;
    }
    std::int32_t s = Arc(p, a).from;
    At(Node(p, s).succs, SuccSlot(p, Node(p, s), a)) = pre;
    Arc(p, a).to = pre;
    ir::NodeType& preNode = Node(p, pre);
    AddToArcLists(preNode.predArcs, a, preNode.preds, s, preNode.nPred);
  }
  ir::NodeType& header = Node(p, h);
  header.nPred = 1;
  At(header.predArcs, 0) = e;
  At(header.preds, 0) = Arc(p, e).from;
  p.loopsFrozen = true;
  NewArc(p, pre, h, 0, 0);
  p.loopsFrozen = false;
  p.domValid = true;
  p.pdomValid = false;
  AddGoto(p, pre);
  SplitFis(p, h, pre, back);
  SimplifyFis(p, h);
  SimplifyFis(p, pre);
}

void FindLoopExits(Proc& p, std::int32_t l) {
  ir::LoopType& loop = Loop(p, l);
  if (loop.exits != nullptr) return;
  SetSize(&p.setHeap, loop.exits, p.nNodes);
  SetClear(loop.exits, p.nNodes);
  for (std::int32_t k = Node(p, loop.preheader).order + 1; k < p.nNodes; ++k) {
    std::int32_t m = OrderAt(p, k);
    if (!SetIn(loop.nodeSet, m)) continue;
    const ir::NodeType& node = Node(p, m);
    for (std::int32_t i = 0; i < node.nSucc; ++i)
      if (!SetIn(loop.nodeSet, At(node.succs, i))) {
        SetIncl(loop.exits, m);
        break;
      }
  }
}

void CountLoopDepths(Proc& p) {
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) Node(p, OrderAt(p, k)).loopDepth = 0;
  for (std::int32_t l = 0; l < p.nLoops; ++l) {
    const ir::LoopType& loop = Loop(p, l);
    if (!InUse(loop)) continue;
    for (std::int32_t k = Node(p, loop.preheader).order + 1; k < p.nNodes; ++k) {
      std::int32_t m = OrderAt(p, k);
      if (SetIn(loop.nodeSet, m)) ++Node(p, m).loopDepth;
    }
  }
}

void SortLoops(Proc& p) {
  auto depth = [&p](std::int32_t l) { return Node(p, Loop(p, l).preheader).loopDepth; };
  for (bool exchanged = true; exchanged;) {
    exchanged = false;
    for (std::int32_t i = 0; i + 1 < p.nLoops; ++i) {
      std::int32_t best = i;
      bool iInUse = InUse(Loop(p, i));
      for (std::int32_t j = i + 1; j < p.nLoops; ++j) {
        if (!InUse(Loop(p, j))) continue;
        if (!iInUse || depth(j) > depth(best)) best = j;
      }
      if (best == i) continue;
      std::swap(Loop(p, i), Loop(p, best));
      for (std::int32_t x : {i, best})
        if (InUse(Loop(p, x))) Arc(p, Loop(p, x).backArc).loop = x;
      exchanged = true;
    }
  }
  std::int32_t top = p.nLoops;
  while (top > 0 && !InUse(Loop(p, top - 1))) --top;
  p.nLoops = top;
}

void SetInnermostLoops(Proc& p) {
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) Node(p, OrderAt(p, k)).loop = -1;
  if (p.nLoops == 0) return;
  for (std::int32_t k = p.orderStart + 1; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    for (std::int32_t l = 0; l < p.nLoops; ++l)
      if (SetIn(Loop(p, l).nodeSet, n)) {
        Node(p, n).loop = l;
        break;
      }
  }
}

}  // namespace

namespace detail {

void DropLoop(Proc& p, std::int32_t l) {
  ir::LoopType& loop = Loop(p, l);
  p.loopsValid = false;
  Arc(p, loop.backArc).loop = -1;
  BitVect::BitVectFreeIn(&p.setHeap, loop.nodeSet);
  BitVect::BitVectFreeIn(&p.setHeap, loop.exits);
  for (std::int32_t i = 1; i < p.nNodes; ++i) {
    ir::NodeType& node = p.nodes[static_cast<std::size_t>(i)];
    if (node.alive && node.loop == l) node.loop = -1;
  }
  if (loop.preheader >= 0 && loop.preheader < p.nNodes) Node(p, loop.preheader).preheaderOf = -1;
}

}  // namespace detail

void FindLoops(Proc& p) {
  FindDominators(p);
  if (p.loopsValid) return;
  for (std::int32_t n = 0; n < p.nNodes; ++n) p.nodes[static_cast<std::size_t>(n)].preheaderOf = -1;
  for (std::int32_t k = 0; k < p.nArcs;) {
    const ir::ArcType& arc = Arc(p, k);
    if (arc.to != 0 && arc.loop == -1 && Dominates(p, arc.to, arc.from)) {
      MakePreHeader(p, NewLoop(p, k));
      k = 0;
    } else {
      ++k;
    }
  }
  EnsureOrder(p);
  CountLoopDepths(p);
  SortLoops(p);
  for (std::int32_t i = 0; i < p.nLoops; ++i)
    for (std::int32_t j = i + 1; j < p.nLoops; ++j) {
      NC_ASSERT_CODE(Loop(p, i).preheader != Loop(p, j).preheader, Loop(p, i).preheader);
      NC_ASSERT_CODE(!LoopInLoop(p, j, i), i);
    }
  for (std::int32_t l = 0; l < p.nLoops; ++l) {
    FindLoopExits(p, l);
    Node(p, Loop(p, l).preheader).preheaderOf = l;
  }
  SetInnermostLoops(p);
  p.loopsValid = true;
}

void ForgetLoop(Proc& p, std::int32_t l) {
  if (p.loopsFrozen) return;
  while (l != -1) {
    ir::LoopType& loop = Loop(p, l);
    if (!InUse(loop) || Arc(p, loop.backArc).loop != l) return;
    std::int32_t outer = loop.preheader >= 0 && loop.preheader < p.nNodes ? Node(p, loop.preheader).loop : -1;
    DropLoop(p, l);
    l = outer;
  }
}

bool LoopInLoop(const Proc& p, std::int32_t a, std::int32_t b) {
  if (a == -1) return false;
  if (b == -1) return true;
  const ir::LoopType& outer = Loop(p, b);
  return InUse(outer) && SetIn(outer.nodeSet, Loop(p, a).preheader);
}

bool NodeInLoop(const Proc& p, std::int32_t n, std::int32_t l) { return SetIn(Loop(p, l).nodeSet, n); }

}  // namespace ControlGraph
