// Dominance and reverse frontiers, the stop node and the handler regions.
//
// The walks over trees and graphs use explicit stacks, so that graphs of
// any depth are handled; they visit in the order a recursive walk would.
#include <vector>

#include "natcomp/ir/ControlGraph_internal.h"
#include "natcomp/ir/ControlGraph_sets.h"

namespace ControlGraph {

using namespace detail;

namespace {

// Frontiers over a tree (the dominator or the post-dominator tree) from
// `root`, in post-order of the tree.  `local(n, add)` hands the local part
// of n to add(); then the children's frontiers follow, in child order,
// without the nodes whose tree parent is n.  Every node enters once.
template <class Local>
void ComputeFrontiers(Proc& p, std::int32_t root, Local local) {
  std::size_t n = static_cast<std::size_t>(p.nNodes);
  if (p.frontier.size() < n) p.frontier.resize(n);
  if (p.frontierCount.size() < n) p.frontierCount.resize(n);
  for (std::int32_t i = 0; i < p.nNodes; ++i) {
    p.frontierCount[static_cast<std::size_t>(i)] = 0;
    p.frontier[static_cast<std::size_t>(i)].clear();
  }
  std::vector<std::int32_t> mark(n, -1);  // the node whose frontier holds it last
  std::vector<std::pair<std::int32_t, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [x, childrenDone] = stack.back();
    if (!childrenDone) {
      stack.back().second = true;
      for (std::int32_t c = Node(p, x).treeChild; c != ir::kNoNode; c = Node(p, c).treeSibling) stack.emplace_back(c, false);
      continue;
    }
    stack.pop_back();
    std::vector<std::int32_t>& out = p.frontier[static_cast<std::size_t>(x)];
    // Appends y once; with `ifNotChild`, only when x is not y's tree parent.
    auto add = [&](std::int32_t y, bool ifNotChild) {
      if ((ifNotChild && Node(p, y).treeParent == x) || mark[static_cast<std::size_t>(y)] == x) return;
      mark[static_cast<std::size_t>(y)] = x;
      out.push_back(y);
    };
    local(x, add);
    for (std::int32_t c = Node(p, x).treeChild; c != ir::kNoNode; c = Node(p, c).treeSibling)
      for (std::int32_t i = 0; i < p.frontierCount[static_cast<std::size_t>(c)]; ++i)
        add(p.frontier[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)], true);
    p.frontierCount[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(out.size());
  }
}

}  // namespace

void FindDF(Proc& p) {
  if (p.dfValid) return;
  MakeDominatorsTree(p);
  ComputeFrontiers(p, 0, [&p](std::int32_t x, auto add) {
    const ir::NodeType& node = Node(p, x);
    for (std::int32_t i = 0; i < node.nSucc; ++i) add(At(node.succs, i), true);
  });
  p.dfValid = true;
  p.rdfValid = false;
}

void FindRDF(Proc& p) {
  if (p.rdfValid) return;
  MakePDominatorsTree(p);
  ComputeFrontiers(p, p.stopNode, [&p](std::int32_t x, auto add) {
    const ir::NodeType& node = Node(p, x);
    for (std::int32_t i = 0; i < node.nPred; ++i) {
      std::int32_t q = At(node.preds, i);
      if (!Node(p, q).reached) continue;  // outside the analysed graph
      // A branch always enters the frontier of a node it leads to, even
      // when that node post-dominates it.
      if (Node(p, q).treeParent == x && Node(p, q).nSucc == 1) continue;
      add(q, false);
    }
  });
  p.rdfValid = true;
  p.dfValid = false;
}

// ---------------------------------------------------------------------------
// Stop node

namespace {
// Includes n and, recursively, every predecessor not yet in r.
void MarkReaching(Proc& p, std::vector<std::uint8_t>& r, std::int32_t n) {
  std::vector<std::int32_t> stack{n};
  r[static_cast<std::size_t>(n)] = 1;
  while (!stack.empty()) {
    std::int32_t x = stack.back();
    stack.pop_back();
    const ir::NodeType& node = Node(p, x);
    for (std::int32_t i = 0; i < node.nPred; ++i) {
      std::int32_t q = At(node.preds, i);
      if (r[static_cast<std::size_t>(q)] != 0) continue;
      r[static_cast<std::size_t>(q)] = 1;
      stack.push_back(q);
    }
  }
}
}  // namespace

void MakeStop(Proc& p) {
  if (!p.stopValid) {
    p.stopNode = AddNode(p);
    p.stopValid = true;
    p.orderValid = false;
  }
  for (std::int32_t i = 0; i < p.nNodes; ++i)
    if (i != p.stopNode && Node(p, i).alive && Node(p, i).nSucc == 0) NewArc(p, i, p.stopNode, 0, 0);
  EnsureOrder(p);
  std::vector<std::uint8_t> reaching(static_cast<std::size_t>(p.nNodes), 0);
  MarkReaching(p, reaching, p.stopNode);
  for (std::int32_t k = p.nNodes - 1; k >= p.orderStart; --k) {
    std::int32_t n = OrderAt(p, k);
    if (n == p.stopNode || reaching[static_cast<std::size_t>(n)] != 0) continue;
    NewArc(p, n, p.stopNode, 0, 0);
    MarkReaching(p, reaching, n);
  }
}

void KillStop(Proc& p) {
  if (p.stopValid) KillNode(p, p.stopNode, true, false);
}

// ---------------------------------------------------------------------------
// Handler regions

void MarkCatchNodes(Proc& p) {
  NC_ASSERT_CODE(p.orderValid, kVerify);
  for (std::int32_t i = 0; i < p.nNodes; ++i) p.nodes[static_cast<std::size_t>(i)].catchMark = -1;
  if (p.nNodes == 0) return;
  // A frame of the walk: the node, the handler entry among its successors
  // (-1 none), the stage (0 plain successors, 1 the walks of the handler,
  // 2 the successors inside the handler's region), the next position, and
  // the region to restore when the frame ends (-2: none).
  struct Frame {
    std::int32_t n, h, stage, pos, restore;
  };
  std::int32_t region = 0;
  std::vector<Frame> stack;
  auto enter = [&](std::int32_t n, std::int32_t restore) {
    ir::NodeType& node = Node(p, n);
    node.catchMark = region;
    std::int32_t h = -1;
    for (std::int32_t i = node.nSucc - 1; i >= 0; --i)
      if (Node(p, At(node.succs, i)).handlerEntry) h = At(node.succs, i);
    stack.push_back({n, h, h == -1 ? 0 : 1, node.nSucc - 1, restore});
  };
  enter(0, -2);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const ir::NodeType& node = Node(p, f.n);
    if (f.pos < 0 && f.stage == 1) {
      f.stage = 2;
      f.pos = node.nSucc - 1;
      continue;
    }
    if (f.pos < 0) {
      if (f.restore != -2) region = f.restore;
      stack.pop_back();
      continue;
    }
    std::int32_t s = At(node.succs, f.pos--);
    bool unmarked = Node(p, s).catchMark == -1;
    if (f.stage == 0 && unmarked) {
      enter(s, -2);
    } else if (f.stage == 1 && unmarked) {
      enter(f.h, -2);
    } else if (f.stage == 2 && unmarked && s != f.h) {
      std::int32_t saved = region;
      region = f.h;
      enter(s, saved);
    }
  }
}

}  // namespace ControlGraph
