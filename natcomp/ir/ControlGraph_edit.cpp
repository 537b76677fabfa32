// Editing the flow graph: reordering successors, removing arcs and nodes,
// moving arcs between nodes, splitting arcs and nodes, merging nodes.  The
// fi triads of a node keep one operand per predecessor throughout.
#include "natcomp/ir/ControlGraph_internal.h"

namespace ControlGraph {

using namespace detail;

void ExchangeSuccessors(Proc& p, std::int32_t n) {
  ir::NodeType& node = Node(p, n);
  NC_ASSERT_CODE(node.nSucc == 2, kVerify);
  std::swap(At(node.succArcs, 0), At(node.succArcs, 1));
  std::swap(At(node.succs, 0), At(node.succs, 1));
}

void SwapSuccessors(Proc& p, std::int32_t n, std::int32_t i, std::int32_t j) {
  ir::NodeType& node = Node(p, n);
  std::swap(At(node.succArcs, i), At(node.succArcs, j));
  std::swap(At(node.succs, i), At(node.succs, j));
}

void RemoveSuccArc(Proc& p, std::int32_t a) {
  ir::NodeType& from = Node(p, Arc(p, a).from);
  RemoveSuccEntry(p, from, SuccSlot(p, from, a));
}

void RemovePredArc(Proc& p, std::int32_t a) {
  std::int32_t b = Arc(p, a).to;
  std::int32_t i = PredSlot(p, Node(p, b), a);
  Triade* t = Node(p, b).first;
  while (t != nullptr && t->op == ir::o_fi) {
    if (t->params.size() == Node(p, b).nPred) {
      RemoveFiParam(p, t, i);
      t = Node(p, b).first;
    } else {
      t = t->next;
    }
  }
  RemovePredEntry(p, Node(p, b), i);
}

void KillArcKeep(Proc& p, std::int32_t a, bool invalidate) {
  ForgetLoopOf(p, Arc(p, a).from);
  ForgetLoopOf(p, Arc(p, a).to);
  RemovePredArc(p, a);
  RemoveSuccArc(p, a);
  FreeArc(p, a);
  if (invalidate) ClearFlags(p);
}

void KillArc(Proc& p, std::int32_t a) { KillArcKeep(p, a, true); }

void KillNode(Proc& p, std::int32_t n, bool invalidate, bool strict) {
  if (Node(p, n).alive) {
    if (!p.loopsFrozen) {
      for (std::int32_t l = 0; l < p.nLoops; ++l) {
        const ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
        if (loop.nodeSet != nullptr && loop.preheader == n) {
          DropLoop(p, l);
          break;
        }
      }
      if (Node(p, n).loop != -1) DropLoop(p, Node(p, n).loop);
    }
    if (Node(p, n).first != nullptr) KillTriades(p, Node(p, n).first, strict);
    for (std::int32_t i = 0; i < Node(p, n).nSucc; ++i) RemovePredArc(p, At(Node(p, n).succArcs, i));
    for (std::int32_t i = 0; i < Node(p, n).nPred; ++i) {
      std::int32_t a = At(Node(p, n).predArcs, i);
      RemoveSuccArc(p, a);
      FreeArc(p, a);
    }
    for (std::int32_t i = 0; i < Node(p, n).nSucc; ++i) FreeArc(p, At(Node(p, n).succArcs, i));
    ir::NodeType& node = Node(p, n);
    node.nPred = 0;
    node.nSucc = 0;
    node.alive = false;
    if (p.unreachedAlive >= 0) {
      if (node.reached) p.killedReached.push_back(n);
      else --p.unreachedAlive;
    }
    LeaveDominatorTree(p, n);
    p.deadNodeHint = std::min(p.deadNodeHint, n);
    if (p.stopValid && p.stopNode == n) p.stopValid = false;
  }
  if (invalidate) ClearFlags(p);
}

namespace {
// The lists of one side of a node (its predecessors or its successors) and
// the end of an arc on that side.
struct Side {
  ir::NumList ir::NodeType::*arcs;
  ir::NumList ir::NodeType::*nodes;
  std::int32_t ir::NodeType::*count;
  std::int32_t ir::ArcType::*end;
  std::int32_t (*slot)(const Proc&, const ir::NodeType&, std::int32_t);
};
constexpr Side kPreds{&ir::NodeType::predArcs, &ir::NodeType::preds, &ir::NodeType::nPred, &ir::ArcType::to, PredSlot};
constexpr Side kSuccs{&ir::NodeType::succArcs, &ir::NodeType::succs, &ir::NodeType::nSucc, &ir::ArcType::from,
                      SuccSlot};

// Moves every arc on `near`'s side of n to m; the far ends keep the arcs
// in their positions, now naming m.
void MoveArcs(Proc& p, std::int32_t n, std::int32_t m, const Side& near, const Side& far) {
  ForgetLoopOf(p, n);
  ForgetLoopOf(p, m);
  std::int32_t count = Node(p, n).*near.count;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t a = At(Node(p, n).*near.arcs, i);
    std::int32_t other = At(Node(p, n).*near.nodes, i);
    ForgetLoopOf(p, other);
    ir::NodeType& o = Node(p, other);
    std::int32_t j = far.slot(p, o, a);
    Arc(p, a).*near.end = m;
    ir::NodeType& target = Node(p, m);
    AddToArcLists(target.*near.arcs, a, target.*near.nodes, other, target.*near.count);
    At(Node(p, other).*far.nodes, j) = m;
  }
  Node(p, n).*near.count = 0;
}
}  // namespace

void MovePreds(Proc& p, std::int32_t n, std::int32_t m) { MoveArcs(p, n, m, kPreds, kSuccs); }
void MoveSuccs(Proc& p, std::int32_t n, std::int32_t m) { MoveArcs(p, n, m, kSuccs, kPreds); }

std::int32_t SplitArc(Proc& p, std::int32_t a) {
  std::int32_t k = AddNode(p);
  std::int32_t f = Arc(p, a).from;
  std::int32_t t = Arc(p, a).to;
  Triade* g = NewGoto(p);
  g->pos = nc::Nil(Node(p, f).last)->pos;
  PutTriadeLast(p, g, k);
  std::int32_t b = MakeArc(p, k, k, 0, 0);
  std::int32_t i = PredSlot(p, Node(p, t), a);
  At(Node(p, t).predArcs, i) = b;
  At(Node(p, t).preds, i) = k;
  std::int32_t j = SuccSlot(p, Node(p, f), a);
  At(Node(p, f).succs, j) = k;
  ir::NodeType& node = Node(p, k);
  At(node.predArcs, 0) = a;
  At(node.preds, 0) = f;
  At(node.succs, 0) = t;
  Arc(p, a).to = k;
  Arc(p, b).to = t;
  ForgetLoopOf(p, f);
  ForgetLoopOf(p, t);
  return k;
}

std::int32_t SplitNode(Proc& p, Triade* t, bool withGoto) {
  std::int32_t o = nc::Nil(t)->node;
  std::int32_t k = AddNode(p);
  MoveSuccs(p, o, k);
  NC_ASSERT_CODE(t->next != nullptr, kVerify);
  ir::NodeType& old = Node(p, o);
  ir::NodeType& node = Node(p, k);
  node.first = t->next;
  node.last = old.last;
  old.last = t;
  node.evenRanks = old.evenRanks;
  t->next->prev = nullptr;
  t->next = nullptr;
  for (Triade* q = node.first; q != nullptr; q = q->next) q->node = k;
  if (withGoto) {
    AddGoto(p, o);
    NewArc(p, o, k, 1, 0);
  }
  return k;
}

bool MergeNodes(Proc& p, std::int32_t a, std::int32_t b, bool withGoto) {
  if (Node(p, a).nSucc == 0) {
    MoveSuccs(p, b, a);
    ir::NodeType& na = Node(p, a);
    ir::NodeType& nb = Node(p, b);
    Triade* first = nc::Nil(nb.first);
    nc::Nil(na.last)->next = first;
    first->prev = na.last;
    na.last = nb.last;
    nb.first = nb.last = nullptr;
    for (Triade* q = first; q != nullptr; q = q->next) q->node = a;
    // b's triads follow a's: ranked after a's last (all of a's list anew
    // when a's keys reach far).
    std::uint64_t after = nc::Nil(first->prev)->rank;
    if (after < (std::uint64_t{1} << 63)) RankTriades(first, after + kRankStep);
    else RankList(p, a);
    KillNode(p, b, true, false);
    return true;
  }
  if (withGoto) {
    std::int32_t c = p.currentNode;
    NC_ASSERT_CODE(c != ir::kNoNode && Node(p, c).nSucc == 0, kVerify);
    AddGoto(p, c);
    NewArc(p, c, b, 1, 0);
  }
  return false;
}

}  // namespace ControlGraph
