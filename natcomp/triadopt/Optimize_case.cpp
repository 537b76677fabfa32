// If-chains to case: a chain of equality branches testing one integer
// value against four or more consecutive constants (if x = 3 ... else if
// x = 4 ...) becomes one multi-way o_case branch, which the CASE lowering
// can make a jump table of.
//
// Requires SSA form.  Rebuilds unreachable-node removal, loops, arc
// dominators and dominators after every chain it replaces.
#include "natcomp/triadopt/Optimize_internal.h"

namespace Optimize {

using namespace detail;

namespace {

bool CaseClass(const Triade* t) {
  return (t->opClass == ir::tc_int || t->opClass == ir::tc_unsigned) && t->opSize <= 4;
}

// The selector and the constant of an equality test of the case classes.
bool SelectorAndConst(const Triade* t, Param*& x, Param*& k) {
  if (t == nullptr || t->op != ir::o_ifeq || t->params.size() != 2 || !CaseClass(t)) return false;
  std::uint8_t kind = Analysis::ConstKind[t->opClass];
  for (int i = 0; i < 2; ++i)
    if (IsVar(t->params[i]) && t->params[1 - i]->kind == kind && Fits(t->params[1 - i], t->opClass, t->opSize)) {
      x = t->params[i];
      k = t->params[1 - i];
      return true;
    }
  return false;
}

// c + 1 or c - 1 in the comparison's class and size.
pcK::value_rec* Step(const Proc& p, pcK::value_rec* c, std::uint8_t cls, std::uint8_t size, bool down) {
  return Calc::CalcArith(down ? pcK::sb_minus : pcK::sb_plus, cls, size, c, p.opt.oneConsts[cls][size]->Value());
}

Triade* NotEqualTest(Proc& p, const Triade* t) {
  const ir::NodeType& n = Node(p, t->node);
  return n.nSucc == 2 ? Node(p, n.succs[1]).first : nullptr;
}

std::int32_t ChainLength(Proc& p, Triade* t, Param* x, pcK::value_rec* c, bool down, std::uint8_t cls,
                         std::uint8_t size) {
  std::int32_t length = 0;
  for (std::int32_t guard = 0; guard < 100000; ++guard) {
    Param* y = nullptr;
    Param* k = nullptr;
    if (!SelectorAndConst(t, y, k) || t->opClass != cls || t->opSize != size) return length;
    const ir::NodeType& n = Node(p, t->node);
    if (n.first != t || n.last != t || n.nPred != 1 || !ir::EqualParams(y, x)) return length;
    pcK::value_rec* want = Step(p, c, cls, size, down);
    if (!Calc::CalcRelation(pcK::sb_equ, k->Value(), want, cls, size, false)) return length;
    ++length;
    c = k->Value();
    t = NotEqualTest(p, t);
  }
  return length;
}

// Moves arc a (leaving m) so that it leaves n instead, keeping its place
// in the target's predecessor lists.
void MoveArcSource(Proc& p, std::int32_t a, std::int32_t n) {
  ir::ArcType& arc = p.arcs[static_cast<std::size_t>(a)];
  ir::NodeType& m = Node(p, arc.from);
  for (std::int32_t j = 0; j < m.nSucc; ++j)
    if (m.succArcs[static_cast<std::size_t>(j)] == a) {
      for (std::int32_t i = j; i + 1 < m.nSucc; ++i) {
        m.succArcs[static_cast<std::size_t>(i)] = m.succArcs[static_cast<std::size_t>(i + 1)];
        m.succs[static_cast<std::size_t>(i)] = m.succs[static_cast<std::size_t>(i + 1)];
      }
      --m.nSucc;
      break;
    }
  ControlGraph::RedirectArcFrom(p, a, n);
}

void SortRanges(Proc& p, Triade* q) {
  std::int32_t ranges = (q->params.size() - 1) / 2;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::int32_t i = 0; i + 1 < ranges; ++i) {
      Param* hi = q->params[2 + 2 * i];
      Param* lo = q->params[1 + 2 * (i + 1)];
      if (!Calc::CalcRelation(pcK::sb_gtr, hi->Value(), lo->Value(), q->opClass, q->opSize, false)) continue;
      ir::SwapParams(p, q->params[1 + 2 * i], q->params[1 + 2 * (i + 1)]);
      ir::SwapParams(p, q->params[2 + 2 * i], q->params[2 + 2 * (i + 1)]);
      ControlGraph::SwapSuccessors(p, q->node, i, i + 1);
      swapped = true;
    }
  }
}

void RebuildForChains(Proc& p) {
  ControlGraph::KillUnreachableNodes(p, false);
  ControlGraph::FindLoops(p);
  ControlGraph::FindArcsDominators(p);
  ControlGraph::FindDominators(p);
}

}  // namespace

bool TryCreateCase(Proc& p, Triade* t) {
  Param* x = nullptr;
  Param* c0 = nullptr;
  if (!SelectorAndConst(t, x, c0)) return false;
  Triade* s = NotEqualTest(p, t);
  if (s == nullptr || s->op != ir::o_ifeq) return false;
  ir::TraceHook(p, 'O', "Optimize.TryCreateCase started (O)");
  std::uint8_t cls = t->opClass, size = t->opSize;
  std::int32_t up = ChainLength(p, s, x, c0->Value(), false, cls, size) + 1;
  std::int32_t dn = ChainLength(p, s, x, c0->Value(), true, cls, size) + 1;
  bool down = up < dn;
  std::int32_t length = down ? dn : up;
  if (length < 4) return false;
  ir::TraceHook(p, 'O', "Optimize.TryCreateCase goes on (O)");
  Triade* q = ir::NewTriadeInit(p, 2 * length + 1, ir::o_case, cls, size);
  q->pos = t->pos;
  q->flags = t->flags;
  ir::CopyParam(p, x, q->params[0], true);
  ir::CopyParam(p, c0, q->params[1], false);
  ir::CopyParam(p, c0, q->params[2], false);
  std::int32_t n = t->node;
  std::int32_t ne = Node(p, n).succArcs[1];
  pcK::value_rec* c = c0->Value();
  for (std::int32_t k = 1; k < length; ++k) {
    std::int32_t m = p.arcs[static_cast<std::size_t>(ne)].to;
    std::int32_t next = Node(p, m).succArcs[1];
    ControlGraph::KillArcKeep(p, ne, false);
    c = Step(p, c, cls, size, down);
    ir::ParConst(q->params[2 * k + 1], c);
    ir::ParConst(q->params[2 * k + 2], c);
    MoveArcSource(p, Node(p, m).succArcs[0], n);
    ne = next;
  }
  MoveArcSource(p, ne, n);
  ControlGraph::InsertTriadeBefore(p, q, t);
  ControlGraph::KillTriade(p, t);
  SortRanges(p, q);
  // The tests the case replaces are cut off but still in the graph: the
  // caller removes them.
  ir::TraceHookBetweenEdits(p, 'O', "Optimize.TryCreateCase finished (O)");
  ControlGraph::GraphChanged(p);
  p.opt.changed = true;
  p.opt.graphChanged = true;
  return true;
}

void FindIfChains(Proc& p) {
  RebuildForChains(p);
  BitVect::BitVectFreeIn(&p.setHeap, p.opt.nodeMarks);
  p.opt.nodeMarks = BitVect::BitVectNewIn(&p.setHeap, std::max(p.nNodes, 1), false);
  for (bool found = true; found;) {
    found = false;
    p.opt.changed = false;
    p.opt.graphChanged = false;
    for (std::int32_t n = 0; n < p.nNodes && !found; ++n) {
      const ir::NodeType& node = Node(p, n);
      if (!node.alive || node.last == nullptr || node.last->op != ir::o_ifeq) continue;
      if (TryCreateCase(p, node.last)) {
        RebuildForChains(p);
        found = true;
      }
    }
  }
  BitVect::BitVectFreeIn(&p.setHeap, p.opt.nodeMarks);
  p.opt.nodeMarks = nullptr;
}

}  // namespace Optimize
