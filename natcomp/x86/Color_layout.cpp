// The order in which a procedure's nodes are emitted.
//
// Nodes are placed after their successors into lists that fill from the
// back, so a node ends up in front of what it placed and the successor
// placed last follows it directly.  Every loop (inner loops first) is laid
// out on its own as one block and rotated so that the exit test whose
// target comes first in reverse postorder is its last node; the block then
// goes in as a whole where the loop is reached.  At a two-way branch whose
// arcs carry different values, the lesser arc's target is placed out of
// line, at the end of the procedure.  Nodes that only jump on (no contents)
// are skipped by following their chains.
#include <algorithm>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/x86/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Color_internal.h"

namespace Color {

using namespace detail;

namespace {

// A list of nodes filled from its end towards its front.
struct NodeList {
  std::vector<std::int32_t> items;
  std::int32_t fill = 0;

  explicit NodeList(std::int32_t size) : items(static_cast<std::size_t>(size), -1), fill(size) {}
  void Put(std::int32_t n) { items[static_cast<std::size_t>(nc::Idx(--fill, items.size()))] = n; }
};

struct LoopLayout {
  std::vector<std::int32_t> order;  // the block, in order; empty once taken
  bool present = false;
  bool exitLast = false;
};

bool EndsInReturn(const ir::Proc& p, std::int32_t n) {
  const ir::Triade* last = Node(p, n).last;
  return last != nullptr && (last->op == ir::o_ret || last->op == ir::o_retval);
}

struct Layout {
  ir::Proc& p;
  const HasContentsFn& hasContents;
  std::vector<bool> placed;
  std::vector<LoopLayout> loops;
  NodeList outOfLine;
  NodeList* main = nullptr;

  Layout(ir::Proc& proc, const HasContentsFn& f)
      : p(proc), hasContents(f), placed(static_cast<std::size_t>(proc.nNodes), false),
        loops(static_cast<std::size_t>(proc.nLoops)), outOfLine(proc.nNodes) {}

  std::int32_t Chain(std::int32_t arc) { return FollowChain(p, arc, hasContents); }
  std::int32_t Target(std::int32_t n, std::int32_t i) { return Chain(Node(p, n).succArcs[static_cast<std::size_t>(i)]); }
  std::int32_t LoopOf(std::int32_t n) const { return Node(p, n).loop; }
  bool InLoop(std::int32_t n, std::int32_t l) const { return l == -1 || ControlGraph::NodeInLoop(p, n, l); }
  bool IsExit(std::int32_t n, std::int32_t l) const {
    return BitVect::BitVectIn(p.loops[static_cast<std::size_t>(l)].exits, n);
  }
  void Put(std::int32_t n, bool out) { (out ? outOfLine : *main).Put(n); }

  // The exiting nodes of loop l, in node order.
  std::vector<std::int32_t> Exits(std::int32_t l) const {
    std::vector<std::int32_t> out;
    for (std::int32_t n = 0; n < p.nNodes; ++n)
      if (Node(p, n).alive && IsExit(n, l)) out.push_back(n);
    return out;
  }

  void PlaceExits(std::int32_t x, std::int32_t outer, std::int32_t inner, bool out) {
    for (std::int32_t i = 0; i < Node(p, x).nSucc; ++i) {
      std::int32_t t = Target(x, i);
      if (!ControlGraph::NodeInLoop(p, t, inner) && (outer == -1 || ControlGraph::NodeInLoop(p, t, outer)))
        Place(t, outer, out);
    }
  }

  // Places n (or the laid-out block of the loop that holds it) after its
  // successors.
  void Place(std::int32_t n, std::int32_t loop, bool out) {
    std::int32_t own = LoopOf(n);
    if (own != loop) {
      if (!ControlGraph::LoopInLoop(p, own, loop)) return;
      std::int32_t l = own;
      while (l >= 0 && l < p.nLoops && !(ControlGraph::NodeInLoop(p, n, l) && loops[static_cast<std::size_t>(l)].present))
        ++l;
      if (l < 0 || l >= p.nLoops) return;
      LoopLayout& block = loops[static_cast<std::size_t>(l)];
      block.present = false;
      std::vector<std::int32_t> order = std::move(block.order);
      std::int32_t last = order.back();
      for (std::int32_t x : Exits(l))
        if (x != last) PlaceExits(x, loop, l, true);
      PlaceExits(last, loop, l, out);
      for (auto it = order.rbegin(); it != order.rend(); ++it) Put(*it, out);
      return;
    }
    if (placed[static_cast<std::size_t>(n)]) return;
    placed[static_cast<std::size_t>(n)] = true;
    const ir::NodeType& node = Node(p, n);
    if (node.nSucc == 2 && ArcValue(node.succArcs[0]) != ArcValue(node.succArcs[1])) {
      std::int32_t t0 = Target(n, 0), t1 = Target(n, 1);
      bool zeroLess = ArcValue(node.succArcs[0]) < ArcValue(node.succArcs[1]);
      Place(zeroLess ? t1 : t0, loop, out);
      Place(zeroLess ? t0 : t1, loop, true);
    } else {
      auto sameLevel = [&](std::int32_t t) {
        std::int32_t tl = LoopOf(t);
        return tl == loop || (tl >= 0 && loops[static_cast<std::size_t>(tl)].exitLast);
      };
      for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t i = 0; i < node.nSucc; ++i) {
          std::int32_t t = Target(n, i);
          if (!InLoop(t, loop)) continue;
          bool take = false;
          const ir::NodeType& tn = Node(p, t);
          switch (pass) {
            case 0: take = !sameLevel(t); break;
            case 1: take = sameLevel(t) && tn.nSucc == 0 && !EndsInReturn(p, t); break;
            case 2: take = sameLevel(t) && tn.nSucc == 0 && EndsInReturn(p, t); break;
            default: take = sameLevel(t) && tn.nSucc > 0; break;
          }
          if (take) Place(t, loop, out);
        }
    }
    Put(n, out);
  }

  std::int32_t ArcValue(std::int32_t a) const { return p.arcs[static_cast<std::size_t>(a)].value; }

  // Whether the block entries up to position i and those after it share an
  // inner loop of l.
  bool CutsInnerBlock(const NodeList& list, std::int32_t i, std::int32_t l) const {
    if (i + 1 >= p.nNodes) return false;
    std::int32_t next = list.items[static_cast<std::size_t>(i + 1)];
    for (std::int32_t m = LoopOf(list.items[static_cast<std::size_t>(i)]); m != l && m >= 0; m = Outer(m, l))
      if (ControlGraph::NodeInLoop(p, next, m)) return true;
    return false;
  }
  // The innermost loop around loop m up to l (l itself when none is
  // between).
  std::int32_t Outer(std::int32_t m, std::int32_t l) const {
    for (std::int32_t k = m + 1; k < p.nLoops; ++k)
      if (k != l && p.loops[static_cast<std::size_t>(k)].nodeSet != nullptr && ControlGraph::LoopInLoop(p, m, k) &&
          ControlGraph::LoopInLoop(p, k, l))
        return k;
    return l;
  }

  void LayoutLoop(std::int32_t l) {
    NodeList list(p.nNodes);
    main = &list;
    const ir::LoopType& loop = p.loops[static_cast<std::size_t>(l)];
    std::int32_t head = Chain(Node(p, loop.preheader).succArcs[0]);
    Place(head, l, false);
    // The exit whose target comes first in reverse postorder goes last.  A
    // rotation point inside the block of an inner loop would cut that
    // block in two: only exits after which no inner block goes on count.
    std::int32_t chosen = -1, chosenRank = 0;
    for (std::int32_t i = list.fill; i < p.nNodes; ++i) {
      std::int32_t x = list.items[static_cast<std::size_t>(i)];
      const ir::NodeType& xn = Node(p, x);
      if (xn.nSucc != 2 || !IsExit(x, l) || CutsInnerBlock(list, i, l)) continue;
      std::int32_t leaving = ControlGraph::NodeInLoop(p, xn.succs[0], l) ? 1 : 0;
      std::int32_t target = Target(x, leaving);
      std::int32_t rank = Node(p, target).order;
      if (chosen < 0 || rank < chosenRank) {
        chosen = i;
        chosenRank = rank;
      }
    }
    LoopLayout& block = loops[static_cast<std::size_t>(l)];
    block.order.assign(list.items.begin() + list.fill, list.items.end());
    block.present = true;
    std::int32_t at = chosen - list.fill;
    block.exitLast = chosen < 0 || at == static_cast<std::int32_t>(block.order.size()) - 1;
    if (!block.exitLast) std::rotate(block.order.begin(), block.order.begin() + at + 1, block.order.end());
    main = nullptr;
  }
};

}  // namespace

std::int32_t FollowChain(ir::Proc& p, std::int32_t arc, const HasContentsFn& hasContents) {
  ColorOf(p).walks.Start(p);
  std::int32_t t = p.arcs[static_cast<std::size_t>(arc)].to;
  while (!hasContents(t)) {
    if (ColorOf(p).walks.Visited(t)) break;
    ColorOf(p).walks.Mark(t);
    t = Node(p, t).succs[0];
  }
  return t;
}

void LayoutNodes(ir::Proc& p, const HasContentsFn& hasContents) {
  bool stubs = (opAttrs::target.option_word & Options::kTrapStubs) != 0;
  std::int32_t stubNode = stubs ? ControlGraph::AddNode(p) : -1;
  ControlGraph::FindLoops(p);
  std::vector<std::int32_t> rpo = Rpo(p);
  std::int32_t count = p.nNodes;
  Layout layout(p, hasContents);
  if (stubs) layout.outOfLine.Put(stubNode);
  if ((opAttrs::target.option_word & Options::kGenDebug) != 0)
    for (auto it = rpo.rbegin(); it != rpo.rend(); ++it)
      if (EndsInReturn(p, *it)) {
        layout.placed[static_cast<std::size_t>(*it)] = true;
        layout.outOfLine.Put(*it);
        break;
      }
  for (std::int32_t l = 0; l < p.nLoops; ++l)
    if (p.loops[static_cast<std::size_t>(l)].nodeSet != nullptr) layout.LayoutLoop(l);
  NodeList main(count);
  layout.main = &main;
  layout.Place(0, -1, false);
  // The in-line code right in front of the out-of-line code.
  LinkProc::LayoutState& out = LinkProc::LayoutOf(p);
  out.order.assign(static_cast<std::size_t>(count), -1);
  std::int32_t mainCount = count - main.fill;
  std::int32_t first = layout.outOfLine.fill - mainCount;
  for (std::int32_t i = layout.outOfLine.fill; i < count; ++i)
    out.order[static_cast<std::size_t>(i)] = layout.outOfLine.items[static_cast<std::size_t>(i)];
  for (std::int32_t i = 0; i < mainCount; ++i)
    out.order[static_cast<std::size_t>(first + i)] = main.items[static_cast<std::size_t>(main.fill + i)];
  out.firstPos = first;
  out.lastPos = count - 1;
  out.stubPos = stubs ? count - 1 : -1;
  std::vector<bool> laid(static_cast<std::size_t>(count), false);
  for (std::int32_t i = first; i < count; ++i) laid[static_cast<std::size_t>(out.order[static_cast<std::size_t>(i)])] = true;
  for (std::int32_t n : rpo)
    if (!laid[static_cast<std::size_t>(n)] && hasContents(n)) NC_FAIL(n);
}

}  // namespace Color
