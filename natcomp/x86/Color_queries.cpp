// Two questions of the selection heuristics, answered by walking the flow
// graph backwards from each use of a variable towards its definition: is a
// coloured variable's home still intact there, and is nothing a triad reads
// overwritten on the way (nor, for a triad that may trap, anything done that
// the trap would have prevented).  Paths that reach the entry without meeting the
// definition count as clean.
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Color_internal.h"

namespace Color {

using namespace detail;
using ir::Proc;
using ir::Triade;

namespace {

struct HomeWalk {
  Proc& p;
  std::int32_t local, offset, size, v;

  // Whether the home is written between stop and x (walking back from x in n).
  bool Clobbered(const Triade* stop, const Triade* x, std::int32_t n) {
    for (; x != nullptr; x = x->prev) {
      if (x == stop) return false;
      if (x->writeSet != nullptr && local < ColorOf(p).firstNewLocal && local < p.setWidth &&
          BitVect::BitVectIn(x->writeSet, local) && WriteSpoilsHome(x, local, offset, size, v))
        return true;
      if (Defines(x) && IsColoured(p, x->res)) {
        const VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(x->res)];
        if (h.local == local && h.offset < offset + size && offset < h.offset + x->resSize) return true;
      }
    }
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nPred; ++i) {
      std::int32_t m = node.preds[static_cast<std::size_t>(i)];
      if (ColorOf(p).walks.Visited(m)) continue;
      ColorOf(p).walks.Mark(m);
      if (Clobbered(stop, Node(p, m).last, m)) return true;
    }
    return false;
  }
};

// Whether y does something that a trap before it would have prevented: a
// write, a side effect, leaving the procedure, a trap of its own.
bool Observable(const Triade* y) {
  return y->writeSet != nullptr || (ir::Attr(y->op) & (ir::a_effect | ir::a_leaves)) != 0 || ssa::MayTrap(y);
}

struct DependenceWalk {
  Proc& p;
  Triade* x;
  bool traps;  // x may trap: it must trap before anything observable follows

  // Whether nothing x reads is written between stop and y, and, when x may
  // trap, nothing observable happens there.
  bool Clean(const Triade* stop, Triade* y, std::int32_t n) {
    for (; y != nullptr; y = y->prev) {
      if (y == stop) return true;
      if (traps && Observable(y)) return false;
      if (y->writeSet != nullptr && x->readSet != nullptr && Optimize::MayDepend(p, x, y, x->readSet, y->writeSet))
        return false;
    }
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nPred; ++i) {
      std::int32_t m = node.preds[static_cast<std::size_t>(i)];
      if (ColorOf(p).walks.Visited(m)) continue;
      ColorOf(p).walks.Mark(m);
      if (!Clean(stop, Node(p, m).last, m)) return false;
    }
    return true;
  }
};

}  // namespace

bool HomeIntactAtUses(Proc& p, std::int32_t v, std::int32_t u) {
  if (!IsColoured(p, v)) return true;
  const VarHome& h = ColorOf(p).homes[static_cast<std::size_t>(v)];
  HomeWalk walk{p, h.local, h.offset, VarSize(p, v), v};
  const Triade* d = Var(p, u).def;
  for (const ir::Param* q = Var(p, u).firstUse; q != nullptr; q = q->nextUse) {
    ColorOf(p).walks.Start(p);
    if (walk.Clobbered(d, q->triade->prev, q->triade->node)) return false;
  }
  return true;
}

bool DefMovableToUses(Proc& p, Triade* x, std::int32_t u) {
  DependenceWalk walk{p, x, ssa::MayTrap(x)};
  for (const ir::Param* q = Var(p, u).firstUse; q != nullptr; q = q->nextUse) {
    ColorOf(p).walks.Start(p);
    if (!walk.Clean(x, q->triade->prev, q->triade->node)) return false;
  }
  return true;
}

}  // namespace Color
