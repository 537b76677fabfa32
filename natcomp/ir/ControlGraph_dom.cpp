// Orders, reachability and dominators.
//
// The depth-first numbering gives the reverse postorder of the nodes
// reachable from node 0.  Dominators and post-dominators are computed as
// immediate dominators (the iterative scheme of Cooper, Harvey and Kennedy
// over the reverse postorder, linear in practice) and kept as a tree whose
// walk numbers every node: a dominates b when b's entry number lies within
// the range of a's subtree, a question answered in constant time, and the
// tree takes memory linear in the nodes however large the graph.  Edits
// that take a node out of every path, or put a preheader in front of a
// loop's header, bring the tree up to date in place.
#include <algorithm>
#include <bit>
#include <vector>

#include "natcomp/ir/ControlGraph_internal.h"
#include "natcomp/ir/ControlGraph_sets.h"

namespace ControlGraph {

using namespace detail;

// ---------------------------------------------------------------------------
// Numbering

namespace detail {

void Number(Proc& p) {
  if (p.order.size() != static_cast<std::size_t>(p.nNodes)) p.order.assign(static_cast<std::size_t>(p.nNodes), 0);
  for (std::int32_t n = 0; n < p.nNodes; ++n) p.nodes[static_cast<std::size_t>(n)].reached = false;
  std::int32_t counter = p.nNodes;
  if (p.nNodes > 0) {
    // An explicit stack of (node, next successor position, counting down),
    // visiting the successors from the last to the first as a recursive
    // walk would.
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    Node(p, 0).reached = true;
    Node(p, 0).walkArc = -1;
    stack.emplace_back(0, Node(p, 0).nSucc - 1);
    while (!stack.empty()) {
      auto& [n, i] = stack.back();
      if (i >= 0) {
        const ir::NodeType& from = Node(p, n);
        std::int32_t s = At(from.succs, i), arc = At(from.succArcs, i);
        --i;
        if (!Node(p, s).reached) {
          Node(p, s).reached = true;
          Node(p, s).walkArc = arc;
          stack.emplace_back(s, Node(p, s).nSucc - 1);
        }
        continue;
      }
      --counter;
      Node(p, n).order = counter;
      p.order[static_cast<std::size_t>(counter)] = n;
      stack.pop_back();
    }
  }
  p.orderStart = counter;
  p.orderHoles = 0;
  // Every node reached is numbered; the others keep their marks clear.
  std::int32_t unreached = 0;
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    if (node.alive && !node.reached) ++unreached;
  }
  p.unreachedAlive = unreached;
  p.killedReached.clear();
  p.walkArcsValid = true;
}

}  // namespace detail

void GraphChanged(Proc& p) {
  p.dfValid = p.rdfValid = p.orderValid = p.domValid = false;
  p.arcDomValid = p.pdomValid = p.domTreeValid = p.pdomTreeValid = false;
}

void TopSort(Proc& p) {
  if (p.orderValid) {
    SettleOrder(p);
    return;
  }
  Number(p);
  p.orderValid = true;
}

bool DropFromOrder(Proc& p, std::int32_t x, WalkAfterDrop walk) {
  ir::NodeType& gone = Node(p, x);
  if (x == 0 || !gone.reached || p.order.size() != static_cast<std::size_t>(p.nNodes) || gone.order < p.orderStart ||
      gone.order >= p.nNodes || p.order[static_cast<std::size_t>(gone.order)] != x)
    return false;
  // Every other living node must have been reached; the dead ones lose
  // their marks.  X itself is reached, so that it is not counted.
  if (p.unreachedAlive < 0) {
    std::int32_t unreached = 0;
    for (std::int32_t n = 0; n < p.nNodes; ++n) {
      ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
      if (!node.alive) node.reached = false;
      else if (!node.reached) ++unreached;
    }
    p.unreachedAlive = unreached;
  } else {
    for (std::int32_t n : p.killedReached)
      if (ir::NodeType& node = Node(p, n); !node.alive) node.reached = false;
  }
  p.killedReached.clear();
  if (p.unreachedAlive != 0) return false;
  if (p.lazyOrder) {
    // X's place stays empty until the order is read by place: the drops of
    // a sweep (the arms of a switch of thousands of cases, each bypassed
    // or merged) move the nodes once, not once each.
    p.order[static_cast<std::size_t>(gone.order)] = -1;
    ++p.orderHoles;
  } else {
    // The nodes before X move up one place: one move of the numbers, then
    // each moved node takes its new place (the array holds node numbers).
    SettleOrder(p);
    auto from = p.order.begin() + p.orderStart, to = p.order.begin() + gone.order;
    std::copy_backward(from, to, to + 1);
    ir::NodeType* nodes = p.nodes.data();
    for (std::int32_t k = p.orderStart + 1; k <= gone.order; ++k) nodes[p.order[static_cast<std::size_t>(k)]].order = k;
    ++p.orderStart;
  }
  if (walk.kind == WalkAfterDrop::forget) {
    p.walkArcsValid = false;
  } else if (walk.kind == WalkAfterDrop::bypassed) {
    if (ir::NodeType& heir = Node(p, walk.heir); heir.walkArc == walk.heirArc) heir.walkArc = gone.walkArc;
  }
  gone.reached = false;
  if (gone.alive) ++p.unreachedAlive;
  p.orderValid = true;
  return true;
}

void SettleOrder(Proc& p) {
  if (p.orderHoles == 0) return;
  // From the end down, each node moves past the empty places after it.
  ir::NodeType* nodes = p.nodes.data();
  std::int32_t to = p.nNodes;
  for (std::int32_t k = p.nNodes - 1; k >= p.orderStart; --k) {
    std::int32_t n = p.order[static_cast<std::size_t>(k)];
    if (n < 0) continue;
    if (--to != k) {
      p.order[static_cast<std::size_t>(to)] = n;
      nodes[n].order = to;
    }
  }
  p.orderStart = to;
  p.orderHoles = 0;
}

void KillUnreachableNodes(Proc& p, bool strict) {
  // A valid numbering has marked the nodes it reached.
  if (!p.orderValid) Number(p);
  p.orderValid = true;
  for (std::int32_t n = 1; n < p.nNodes; ++n) {
    const ir::NodeType& node = Node(p, n);
    if (node.alive && !node.reached) KillNode(p, n, true, strict);
  }
}

// ---------------------------------------------------------------------------
// Dominators

namespace {

// Immediate dominators by iteration over a numbering: `rank` gives each
// node's position (higher = later), `preds` the edges to follow backwards.
// Nodes with a rank of -1 take no part.  Returns idom by node (the root is
// its own).  Each round costs the depth of the tree for every edge, so that
// a long chain of tests joined at its end costs the square of its length.
template <class PredsOf>
std::vector<std::int32_t> IterateDominators(const std::vector<std::int32_t>& sequence,
                                            const std::vector<std::int32_t>& rank, PredsOf predsOf,
                                            std::int32_t nodes) {
  std::vector<std::int32_t> idom(static_cast<std::size_t>(nodes), -1);
  if (sequence.empty()) return idom;
  std::int32_t root = sequence.front();
  idom[static_cast<std::size_t>(root)] = root;
  auto intersect = [&](std::int32_t a, std::int32_t b) {
    while (a != b) {
      while (rank[static_cast<std::size_t>(a)] > rank[static_cast<std::size_t>(b)]) a = idom[static_cast<std::size_t>(a)];
      while (rank[static_cast<std::size_t>(b)] > rank[static_cast<std::size_t>(a)]) b = idom[static_cast<std::size_t>(b)];
    }
    return a;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t k = 1; k < sequence.size(); ++k) {
      std::int32_t n = sequence[k];
      std::int32_t best = -1;
      predsOf(n, [&](std::int32_t q) {
        if (rank[static_cast<std::size_t>(q)] < 0 || idom[static_cast<std::size_t>(q)] < 0) return;
        best = best < 0 ? q : intersect(q, best);
      });
      if (best >= 0 && idom[static_cast<std::size_t>(n)] != best) {
        idom[static_cast<std::size_t>(n)] = best;
        changed = true;
      }
    }
  }
  return idom;
}

// The same immediate dominators (they are unique) by semidominators over a
// depth-first walk from the first node of `sequence` (`succs` the edges to
// follow forwards, `preds` backwards, over the nodes of a rank), with the
// forest of the walk's ancestors kept with its paths shortened: near-linear
// in the edges.  When the walk does not meet every node of `sequence`, the
// iteration answers.
template <class SuccsOf, class PredsOf>
std::vector<std::int32_t> ImmediateDominators(const std::vector<std::int32_t>& sequence,
                                              const std::vector<std::int32_t>& rank, SuccsOf succsOf, PredsOf predsOf,
                                              std::int32_t nodes) {
  const std::size_t size = static_cast<std::size_t>(nodes);
  std::vector<std::int32_t> idom(size, -1);
  if (sequence.empty()) return idom;
  auto ranked = [&](std::int32_t n) { return rank[static_cast<std::size_t>(n)] >= 0; };
  // The walk: each node's number in preorder (-1: not met), the nodes by
  // number, and each node's parent in the walk's tree (by number).
  std::vector<std::int32_t> number(size, -1), vertex, parent;
  vertex.reserve(sequence.size());
  parent.reserve(sequence.size());
  {
    std::vector<std::int32_t> stack{sequence.front()}, from{-1};
    while (!stack.empty()) {
      std::int32_t n = stack.back(), up = from.back();
      stack.pop_back();
      from.pop_back();
      if (number[static_cast<std::size_t>(n)] >= 0) continue;
      number[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(vertex.size());
      vertex.push_back(n);
      parent.push_back(up);
      std::int32_t here = number[static_cast<std::size_t>(n)];
      succsOf(n, [&](std::int32_t s) {
        if (ranked(s) && number[static_cast<std::size_t>(s)] < 0) {
          stack.push_back(s);
          from.push_back(here);
        }
      });
    }
  }
  if (vertex.size() != sequence.size()) return IterateDominators(sequence, rank, predsOf, nodes);
  const std::size_t count = vertex.size();
  // By number: the semidominator, the forest's ancestor (-1: a root of the
  // forest) and the node of least semidominator on the path to it, the
  // immediate dominator, and the nodes whose semidominator each one is.
  // A node is in one bucket at a time: each bucket is a list threaded
  // through `inBucket` (-1 ends it), not a vector of its own per node.
  std::vector<std::int32_t> semi(count), ancestor(count, -1), label(count), dom(count, 0);
  std::vector<std::int32_t> bucket(count, -1), inBucket(count, -1);
  for (std::size_t i = 0; i < count; ++i) semi[i] = label[i] = static_cast<std::int32_t>(i);
  std::vector<std::int32_t> path;
  auto eval = [&](std::int32_t v) {
    if (ancestor[static_cast<std::size_t>(v)] < 0) return v;
    // Up to the last node below a root of the forest, then back down,
    // each node taking the least label above it.
    path.clear();
    for (std::int32_t x = v; ancestor[static_cast<std::size_t>(ancestor[static_cast<std::size_t>(x)])] >= 0;
         x = ancestor[static_cast<std::size_t>(x)])
      path.push_back(x);
    for (std::size_t k = path.size(); k-- > 0;) {
      std::size_t x = static_cast<std::size_t>(path[k]);
      std::size_t a = static_cast<std::size_t>(ancestor[x]);
      if (semi[static_cast<std::size_t>(label[a])] < semi[static_cast<std::size_t>(label[x])]) label[x] = label[a];
      ancestor[x] = ancestor[a];
    }
    return label[static_cast<std::size_t>(v)];
  };
  for (std::size_t i = count; i-- > 1;) {
    std::int32_t w = static_cast<std::int32_t>(i);
    predsOf(vertex[i], [&](std::int32_t q) {
      if (!ranked(q)) return;
      std::int32_t v = number[static_cast<std::size_t>(q)];
      if (v < 0) return;
      std::int32_t u = eval(v);
      if (semi[static_cast<std::size_t>(u)] < semi[i]) semi[i] = semi[static_cast<std::size_t>(u)];
    });
    inBucket[i] = bucket[static_cast<std::size_t>(semi[i])];
    bucket[static_cast<std::size_t>(semi[i])] = w;
    std::int32_t up = parent[i];
    ancestor[i] = up;
    for (std::int32_t v = bucket[static_cast<std::size_t>(up)]; v >= 0; v = inBucket[static_cast<std::size_t>(v)]) {
      std::int32_t u = eval(v);
      dom[static_cast<std::size_t>(v)] = semi[static_cast<std::size_t>(u)] < semi[static_cast<std::size_t>(v)] ? u : up;
    }
    bucket[static_cast<std::size_t>(up)] = -1;
  }
  for (std::size_t i = 1; i < count; ++i)
    if (dom[i] != semi[i]) dom[i] = dom[static_cast<std::size_t>(dom[i])];
  idom[static_cast<std::size_t>(vertex[0])] = vertex[0];
  for (std::size_t i = 1; i < count; ++i) idom[static_cast<std::size_t>(vertex[i])] = vertex[static_cast<std::size_t>(dom[i])];
  return idom;
}

// The reachable nodes in reverse postorder, and each node's rank in it.
void ReversePostorder(const Proc& p, std::vector<std::int32_t>& sequence, std::vector<std::int32_t>& rank) {
  sequence.clear();
  rank.assign(static_cast<std::size_t>(p.nNodes), -1);
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    rank[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(sequence.size());
    sequence.push_back(n);
  }
}

// The numbers of a walk of the tree that `idom` gives over `sequence` (in
// an order where a dominator comes before what it dominates; nodes without
// an immediate dominator, but the root, take no part): enter[n] when the
// walk enters n, leave[n] past the last entry of n's subtree, depth[n] the
// root's distance.  The children of a node are walked in `sequence` order.
// Each entry is `gap` numbers apart: the numbers between a node's entry
// and the next are free for leaves put below it later.
struct TreeWalk {
  std::vector<std::int32_t> firstChild, nextSibling, enter, leave, depth;
};

TreeWalk WalkTree(std::int32_t nodes, const std::vector<std::int32_t>& sequence, const std::vector<std::int32_t>& idom,
                  std::int32_t gap = 1) {
  auto at = [](std::vector<std::int32_t>& v, std::int32_t i) -> std::int32_t& { return v[static_cast<std::size_t>(i)]; };
  TreeWalk w;
  std::size_t size = static_cast<std::size_t>(nodes);
  w.firstChild.assign(size, -1);
  w.nextSibling.assign(size, -1);
  w.enter.assign(size, -1);
  w.leave.assign(size, -1);
  w.depth.assign(size, 0);
  if (sequence.empty()) return w;
  std::int32_t root = sequence.front();
  for (std::size_t k = sequence.size(); k-- > 1;) {
    std::int32_t n = sequence[k], d = idom[static_cast<std::size_t>(n)];
    if (d < 0 || d == n) continue;
    at(w.nextSibling, n) = at(w.firstChild, d);
    at(w.firstChild, d) = n;
  }
  std::int32_t clock = 0;
  std::vector<std::int32_t> stack{root};
  while (!stack.empty()) {
    std::int32_t n = stack.back();
    if (at(w.enter, n) < 0) {
      at(w.enter, n) = clock;
      clock += gap;
      for (std::int32_t c = at(w.firstChild, n); c >= 0; c = at(w.nextSibling, c)) {
        at(w.depth, c) = at(w.depth, n) + 1;
        stack.push_back(c);
      }
      continue;
    }
    at(w.leave, n) = clock;
    stack.pop_back();
  }
  return w;
}

// The numbers between two entries of the dominator walk: as many as keep
// every entry of the graph's nodes within 2^30, at most 1,024 (a node whose
// free numbers have run out makes the tree anew when a leaf is put below
// it).
std::int32_t DominatorGap(std::int32_t nodes) {
  std::int32_t gap = 1;
  while (gap < 1024 && static_cast<std::int64_t>(2 * gap) * (nodes + 1) <= (std::int64_t{1} << 30)) gap *= 2;
  return gap;
}

bool Within(std::int32_t enter, std::int32_t leave, std::int32_t depth, const ir::NodeType& n) {
  return enter >= 0 && n.domEnter >= enter && n.domEnter < leave && depth <= n.domDepth;
}

// Whether node a dominates node b by the tree as it stands (either may be
// no node): b's entry in a's range, or a node that has dominators itself.
bool NodeDominates(const Proc& p, std::int32_t a, std::int32_t b) {
  if (a < 0 || a >= p.nNodes || b < 0 || b >= p.nNodes) return false;
  const ir::NodeType& d = Node(p, a);
  if (a == b) return d.domEnter >= 0;
  return Within(d.domEnter, d.domLeave, d.domDepth, Node(p, b));
}

}  // namespace

namespace detail {

void LeaveDominatorTree(Proc& p, std::int32_t m) {
  ir::NodeType& node = Node(p, m);
  node.domEnter = -1;
  std::int32_t d = node.idom;
  if (d == ir::kNoNode) {
    node.domChild = node.domNext = node.domPrev = ir::kNoNode;
    return;
  }
  // The children take m's place among d's children.
  std::int32_t before = node.domPrev, after = node.domNext;
  std::int32_t first = node.domChild, last = ir::kNoNode;
  for (std::int32_t c = first; c != ir::kNoNode; c = Node(p, c).domNext) {
    Node(p, c).idom = d;
    last = c;
  }
  if (first != ir::kNoNode) {
    Node(p, first).domPrev = before;
    Node(p, last).domNext = after;
  } else {
    first = after;
    last = before;
  }
  if (before != ir::kNoNode) Node(p, before).domNext = first;
  else Node(p, d).domChild = first;
  if (after != ir::kNoNode) Node(p, after).domPrev = last;
  node.idom = node.domChild = node.domNext = node.domPrev = ir::kNoNode;
}

void PlaceAboveInDominatorTree(Proc& p, std::int32_t pre, std::int32_t h) {
  ir::NodeType& header = Node(p, h);
  ir::NodeType& node = Node(p, pre);
  node.idom = header.idom;
  node.domPrev = header.domPrev;
  node.domNext = header.domNext;
  node.domChild = h;
  if (node.domPrev != ir::kNoNode) Node(p, node.domPrev).domNext = pre;
  else if (node.idom != ir::kNoNode) Node(p, node.idom).domChild = pre;
  if (node.domNext != ir::kNoNode) Node(p, node.domNext).domPrev = pre;
  header.idom = pre;
  header.domPrev = header.domNext = ir::kNoNode;
  // P takes h's range at h's depth; h and what it dominates move one deeper.
  node.domEnter = header.domEnter;
  node.domLeave = header.domLeave;
  node.domDepth = header.domDepth;
  // The free numbers after h's entry stay h's.
  node.domFree = node.domFreeEnd = -1;
  node.domEntryArc = -1;
  for (std::int32_t i = 0; i < p.nNodes; ++i) {
    ir::NodeType& other = p.nodes[static_cast<std::size_t>(i)];
    if (i != pre && other.alive && Within(node.domEnter, node.domLeave, node.domDepth, other)) ++other.domDepth;
  }
}

}  // namespace detail

void FindDominators(Proc& p) {
  if (p.domValid) return;
  EnsureOrder(p);
  std::vector<std::int32_t> sequence, rank;
  ReversePostorder(p, sequence, rank);
  auto preds = [&p](std::int32_t n, auto visit) {
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nPred; ++i) visit(At(node.preds, i));
  };
  auto succs = [&p](std::int32_t n, auto visit) {
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nSucc; ++i) visit(At(node.succs, i));
  };
  std::vector<std::int32_t> idom = ImmediateDominators(sequence, rank, succs, preds, p.nNodes);
  std::int32_t gap = DominatorGap(p.nNodes);
  TreeWalk w = WalkTree(p.nNodes, sequence, idom, gap);
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    ir::NodeType& node = Node(p, n);
    std::size_t i = static_cast<std::size_t>(n);
    std::int32_t d = idom[i];
    node.idom = d < 0 || d == n ? ir::kNoNode : d;
    node.domChild = w.firstChild[i] < 0 ? ir::kNoNode : w.firstChild[i];
    node.domNext = w.nextSibling[i] < 0 ? ir::kNoNode : w.nextSibling[i];
    node.domPrev = ir::kNoNode;
    node.domEnter = w.enter[i];
    node.domLeave = w.leave[i];
    node.domDepth = w.depth[i];
    node.domFree = w.enter[i] < 0 ? -1 : w.enter[i] + 1;
    node.domFreeEnd = w.enter[i] < 0 ? -1 : w.enter[i] + gap;
  }
  for (std::int32_t n = 0; n < p.nNodes; ++n)
    if (std::int32_t next = Node(p, n).domNext; next != ir::kNoNode) Node(p, next).domPrev = n;
  p.domValid = true;
}

std::int32_t ImmediateDominator(const Proc& p, std::int32_t n) {
  NC_ASSERT_CODE(p.domValid, kVerify);
  const ir::NodeType& node = Node(p, n);
  if (n == 0 || !node.reached || node.domEnter < 0) return ir::kNoNode;
  // The nearest strict dominator numbered before n.
  for (std::int32_t d = node.idom; d != ir::kNoNode; d = Node(p, d).idom) {
    const ir::NodeType& above = Node(p, d);
    if (above.alive && above.reached && above.order < node.order) return d;
  }
  return ir::kNoNode;
}

std::int32_t DominatorTreeParent(const Proc& p, std::int32_t n) {
  NC_ASSERT_CODE(p.domValid, kVerify);
  const ir::NodeType& node = Node(p, n);
  return node.domEnter < 0 ? ir::kNoNode : node.idom;
}

bool Dominates(const Proc& p, std::int32_t a, std::int32_t b) {
  NC_ASSERT_CODE(p.domValid, kVerify);
  return NodeDominates(p, a, b);
}

namespace {
bool SameNodeBefore(const Triade* a, const Triade* b, std::int32_t limit) {
  if (a->next == nullptr) return false;
  if (b->prev == nullptr) return false;
  if (a->prev == nullptr) return true;
  if (b->next == nullptr) return true;
  std::int32_t steps = 0;
  for (const Triade* t = a->next; t != nullptr && steps < limit; t = t->next, ++steps)
    if (t == b) return true;
  return false;
}
}  // namespace

bool TriadeDominates(const Proc& p, const Triade* a, const Triade* b) {
  if (a == b) return false;
  if (a->node != b->node) return NodeDominates(p, a->node, b->node);
  // Two triads of one list: their ranks order them.
  if (a->node != ir::kNoNode) return a->rank < b->rank;
  return SameNodeBefore(a, b, 0x7FFFFFFF);
}

namespace {
// How many triads after it a triad dominates in its list (for the
// redundancy walk: a value kept in a register no longer than that).
constexpr std::int32_t kNear = 201;
}  // namespace

bool TriadeDominatesNear(Proc& p, const Triade* a, const Triade* b) {
  if (a == b) return false;
  if (a->node != b->node) return NodeDominates(p, a->node, b->node);
  if (a->node == ir::kNoNode) return SameNodeBefore(a, b, kNear);
  if (a->rank > b->rank) return false;
  if (a->prev == nullptr || b->next == nullptr) return true;
  // The triads between the two are counted by their ranks when these are
  // even; else by a walk, until the walks of the list have stepped over
  // many times its length.
  ir::NodeType& node = Node(p, a->node);
  if (!node.evenRanks && node.walked >= 0) RankList(p, a->node);
  if (node.evenRanks) return (b->rank - a->rank) / kRankStep <= kNear;
  std::int32_t steps = 0;
  bool found = false;
  for (const Triade* t = a->next; t != nullptr && steps < kNear && !found; t = t->next, ++steps) found = t == b;
  node.walked += steps;
  return found;
}

NearFrom::NearFrom(Proc&, const Triade* a) : a_(a) {
  if (a->node == ir::kNoNode) return;
  // The first triad of a list dominates every later one; else the kNear
  // triads after a (or all there are).
  if (a->prev == nullptr) {
    last_ = UINT64_MAX;
    return;
  }
  std::int32_t steps = 0;
  const Triade* far = a;
  for (const Triade* t = a->next; t != nullptr && steps < kNear; t = t->next, ++steps) far = t;
  last_ = far->rank;
}

bool NearFrom::Dominates(Proc& p, const Triade* b) const {
  const Triade* a = a_;
  if (a == b || a->node != b->node || a->node == ir::kNoNode) return TriadeDominatesNear(p, a, b);
  if (a->rank > b->rank) return false;
  // The last triad of the list is dominated by every earlier one.
  return b->next == nullptr || b->rank <= last_;
}

// ---------------------------------------------------------------------------
// Post-dominators

void FindPDominators(Proc& p) {
  if (p.pdomValid) return;
  EnsureOrder(p);
  // The reversed graph from the stop node, over the reachable nodes.
  std::int32_t stop = p.stopNode;
  NC_ASSERT_CODE(Node(p, stop).reached, kVerify);
  std::vector<std::int32_t> post;  // postorder of the reversed graph
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(p.nNodes), 0);
  std::vector<std::pair<std::int32_t, std::int32_t>> stack;
  seen[static_cast<std::size_t>(stop)] = 1;
  stack.emplace_back(stop, Node(p, stop).nPred - 1);
  while (!stack.empty()) {
    auto& [n, i] = stack.back();
    if (i >= 0) {
      std::int32_t q = At(Node(p, n).preds, i--);
      if (Node(p, q).reached && seen[static_cast<std::size_t>(q)] == 0) {
        seen[static_cast<std::size_t>(q)] = 1;
        stack.emplace_back(q, Node(p, q).nPred - 1);
      }
      continue;
    }
    post.push_back(n);
    stack.pop_back();
  }
  std::vector<std::int32_t> sequence(post.rbegin(), post.rend());
  std::vector<std::int32_t> rank(static_cast<std::size_t>(p.nNodes), -1);
  for (std::size_t k = 0; k < sequence.size(); ++k) rank[static_cast<std::size_t>(sequence[k])] = static_cast<std::int32_t>(k);
  auto succs = [&p](std::int32_t n, auto visit) {
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nSucc; ++i) visit(At(node.succs, i));
  };
  auto preds = [&p](std::int32_t n, auto visit) {
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nPred; ++i) visit(At(node.preds, i));
  };
  std::vector<std::int32_t> ipdom = ImmediateDominators(sequence, rank, preds, succs, p.nNodes);
  TreeWalk w = WalkTree(p.nNodes, sequence, ipdom);
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    ir::NodeType& node = Node(p, n);
    std::size_t i = static_cast<std::size_t>(n);
    node.ipdom = ipdom[i] < 0 || ipdom[i] == n ? ir::kNoNode : ipdom[i];
    node.pdomEnter = w.enter[i];
    node.pdomLeave = w.leave[i];
    node.pdomAll = false;
  }
  // Reached nodes that cannot reach the stop node: every node
  // post-dominates them.
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k)
    if (std::int32_t n = OrderAt(p, k); rank[static_cast<std::size_t>(n)] < 0) Node(p, n).pdomAll = true;
  p.pdomValid = true;
}

bool PDominates(const Proc& p, std::int32_t a, std::int32_t b) {
  NC_ASSERT_CODE(p.pdomValid, kVerify);
  if (a < 0 || a >= p.nNodes || b < 0 || b >= p.nNodes) return false;
  const ir::NodeType& n = Node(p, b);
  if (n.pdomAll) return true;
  const ir::NodeType& d = Node(p, a);
  return d.pdomEnter >= 0 && n.pdomEnter >= d.pdomEnter && n.pdomEnter < d.pdomLeave;
}

void ClearPDominators(Proc& p) { p.pdomValid = false; }

// ---------------------------------------------------------------------------
// Trees

void MakeDominatorsTree(Proc& p) {
  if (p.domTreeValid) return;
  FindDominators(p);
  SettleOrder(p);
  ir::NodeType& root = Node(p, 0);
  root.treeParent = root.treeChild = root.treeSibling = ir::kNoNode;
  for (std::int32_t k = p.orderStart + 1; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    std::int32_t d = ImmediateDominator(p, n);
    NC_ASSERT_CODE(d != ir::kNoNode, kVerify);
    ir::NodeType& node = Node(p, n);
    node.treeParent = d;
    node.treeChild = ir::kNoNode;
    node.treeSibling = Node(p, d).treeChild;
    Node(p, d).treeChild = n;
  }
  p.domTreeValid = true;
  p.pdomTreeValid = false;
}

void MakePDominatorsTree(Proc& p) {
  if (p.pdomTreeValid) return;
  FindPDominators(p);
  SettleOrder(p);
  std::int32_t stop = p.stopNode;
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) Node(p, OrderAt(p, k)).treeChild = ir::kNoNode;
  Node(p, stop).treeParent = Node(p, stop).treeSibling = ir::kNoNode;
  // A node that reaches the stop node hangs from its immediate
  // post-dominator.  One that does not is post-dominated by every node: it
  // hangs from the strict post-dominator with the most post-dominators, the
  // lowest numbered of those (another such node, or else the deepest node
  // of the tree below the stop node).
  std::int32_t deepest = ir::kNoNode, deepestDepth = -1;
  std::int32_t firstAll = ir::kNoNode, secondAll = ir::kNoNode;
  std::vector<std::int32_t> depth(static_cast<std::size_t>(p.nNodes), 0);
  // Depths from the stop node down, in an order where a post-dominator
  // comes first: the walk's entries.
  std::vector<std::int32_t> byEntry;
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    if (!Node(p, n).pdomAll && Node(p, n).pdomEnter >= 0) byEntry.push_back(n);
  }
  std::sort(byEntry.begin(), byEntry.end(),
            [&p](std::int32_t a, std::int32_t b) { return Node(p, a).pdomEnter < Node(p, b).pdomEnter; });
  for (std::int32_t n : byEntry) {
    std::int32_t d = Node(p, n).ipdom;
    depth[static_cast<std::size_t>(n)] = d == ir::kNoNode ? 0 : depth[static_cast<std::size_t>(d)] + 1;
  }
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = Node(p, n);
    if (!node.alive || !node.reached) continue;
    if (node.pdomAll) {
      if (firstAll == ir::kNoNode) firstAll = n;
      else if (secondAll == ir::kNoNode) secondAll = n;
    } else if (node.pdomEnter >= 0 && depth[static_cast<std::size_t>(n)] > deepestDepth) {
      deepest = n;
      deepestDepth = depth[static_cast<std::size_t>(n)];
    }
  }
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    if (n == stop) continue;
    ir::NodeType& node = Node(p, n);
    std::int32_t c = node.ipdom;
    if (node.pdomAll) c = n != firstAll ? firstAll : secondAll != ir::kNoNode ? secondAll : deepest;
    if (c == ir::kNoNode) c = stop;
    node.treeParent = c;
    node.treeSibling = Node(p, c).treeChild;
    Node(p, c).treeChild = n;
  }
  ClearPDominators(p);
  p.pdomTreeValid = true;
  p.domTreeValid = false;
}

// ---------------------------------------------------------------------------
// Arc dominators

// An arc u->v lies on every path to n exactly when v dominates n and the
// arc lies on every path to v; the latter holds when it is v's only arc
// from a reached node that v does not dominate (every path first enters v
// by such an arc).  So a node's set is its immediate dominator's plus the
// one arc that enters it so, if there is one: the answer of the iterative
// equations (each node's set the meet over its arcs of the source's set
// plus the arc).  Each such arc keeps the range of v's subtree.
void FindArcsDominators(Proc& p) {
  if (p.arcDomValid) return;
  EnsureOrder(p);
  FindDominators(p);
  for (std::int32_t a = 0; a < p.nArcs; ++a) p.arcs[static_cast<std::size_t>(a)].domEnter = -1;
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    ir::NodeType& node = Node(p, n);
    node.domEntryArc = -1;
    if (k == p.orderStart) continue;
    std::int32_t entry = -1, entries = 0;
    for (std::int32_t j = 0; j < node.nPred; ++j) {
      std::int32_t q = At(node.preds, j);
      if (!Node(p, q).reached || Dominates(p, n, q)) continue;
      entry = At(node.predArcs, j);
      ++entries;
    }
    if (entries != 1) continue;
    node.domEntryArc = entry;
    ir::ArcType& arc = Arc(p, entry);
    arc.domEnter = node.domEnter;
    arc.domLeave = node.domLeave;
    arc.domDepth = node.domDepth;
  }
  p.arcDomValid = true;
}

void TakeOutOfDominators(Proc& p, std::int32_t m, std::int32_t a, bool domWasValid, bool arcDomWasValid) {
  if (domWasValid) LeaveDominatorTree(p, m);
  if (arcDomWasValid && a >= 0 && a < p.nArcs) Arc(p, a).domEnter = -1;
  p.domValid = domWasValid;
  p.arcDomValid = arcDomWasValid;
}

void DominatorsAfterMerge(Proc& p, std::int32_t s, std::int32_t a, bool domWasValid, bool arcDomWasValid) {
  // A path to a node of the merged graph is a path of the old graph with
  // s (and the arc into it) taken out: each other node keeps its dominators
  // and arc dominators but those two.
  p.orderValid = false;
  EnsureOrder(p);
  TakeOutOfDominators(p, s, a, domWasValid, arcDomWasValid);
}

namespace {

// Puts node k in the order after the nodes placed before `before` and in
// front of the others (a numbering from the last place down, one more node
// reached moving the ones that ended after k one place down): the nodes
// between `before` and the nearest empty place, or the place in front of
// the first node, move one place towards it.
void PlaceInOrder(Proc& p, std::int32_t k, std::int32_t before) {
  auto at = [&p](std::int32_t i) -> std::int32_t& { return p.order[static_cast<std::size_t>(i)]; };
  auto put = [&p, &at](std::int32_t i, std::int32_t n) {
    at(i) = n;
    Node(p, n).order = i;
  };
  std::int32_t room = before - 1;
  while (room >= p.orderStart && at(room) >= 0) --room;
  if (room >= p.orderStart || p.orderStart > 0) {
    if (room < p.orderStart) --p.orderStart;
    else --p.orderHoles;
    for (std::int32_t i = room; i < before - 1; ++i) put(i, at(i + 1));
    put(before - 1, k);
    return;
  }
  room = before;
  while (at(room) >= 0) ++room;
  --p.orderHoles;
  for (std::int32_t i = room; i > before; --i) put(i, at(i - 1));
  put(before, k);
}

// Node k was put on the arc from its one predecessor f to its one
// successor t, the numbering and the walk's arcs being those of the graph
// before the split: the walk now meets k from f where it met t or found t
// met already, and k ends when what it met through that arc ends, before
// f goes on to its next successor.  K so goes in front of the node that
// ended last before it: t when the walk met t by that arc, else the node
// met by f's nearest later successor the walk met from f.  FALSE, nothing
// changed, when that node is not known without a walk (f met nothing by a
// later successor but did by an earlier one) or the marks of the walk are
// not known.
bool NumberSplitInPlace(Proc& p, std::int32_t k) {
  if (!p.walkArcsValid || p.unreachedAlive < 0) return false;
  const std::int32_t nodes = p.nNodes;
  const std::int32_t numbered = static_cast<std::int32_t>(p.order.size());
  // K reuses a dead node's slot (the numbering keeps its length) or is
  // the last node (the numbering grows by one).
  bool grew = numbered == nodes - 1 && k == nodes - 1;
  if (!grew && numbered != nodes) return false;
  auto isNumbered = [&p, numbered](std::int32_t n) {
    const ir::NodeType& node = Node(p, n);
    return node.reached && node.order >= p.orderStart && node.order < numbered &&
           p.order[static_cast<std::size_t>(node.order)] == n;
  };
  // The nodes killed since the walk left its numbering; k was not among them.
  for (std::int32_t n : p.killedReached)
    if (n == k || (!Node(p, n).alive && isNumbered(n))) return false;
  ir::NodeType& node = Node(p, k);
  std::int32_t a = At(node.predArcs, 0), f = At(node.preds, 0), t = At(node.succs, 0);
  if (!isNumbered(f) || !isNumbered(t)) return false;
  const ir::NodeType& from = Node(p, f);
  std::int32_t slot = SuccSlot(p, from, a);
  // The node in front of which k goes (its position), or past the last.
  std::int32_t before = -1;
  bool throughK = Node(p, t).walkArc == a;
  if (throughK) {
    before = Node(p, t).order;
  } else {
    for (std::int32_t i = slot + 1; i < from.nSucc && before < 0; ++i) {
      std::int32_t s = At(from.succs, i);
      if (Node(p, s).walkArc == At(from.succArcs, i)) before = Node(p, s).order;
    }
    if (before < 0) {
      for (std::int32_t i = 0; i < slot; ++i) {
        std::int32_t s = At(from.succs, i);
        if (Node(p, s).walkArc == At(from.succArcs, i)) return false;
      }
      // F met nothing: k ends right before f, after what ended before f
      // was met.
      before = from.order + 1;
    }
  }
  if (grew) {
    // The numbering grows by an empty last place.
    p.order.push_back(-1);
    ++p.orderHoles;
  }
  PlaceInOrder(p, k, before);
  // Outside a sweep the order stays without empty places.
  if (!p.lazyOrder) SettleOrder(p);
  node.walkArc = a;
  if (throughK) Node(p, t).walkArc = At(node.succArcs, 0);
  for (std::int32_t n : p.killedReached)
    if (ir::NodeType& dead = Node(p, n); !dead.alive) dead.reached = false;
  p.killedReached.clear();
  if (!node.reached) --p.unreachedAlive;
  node.reached = true;
  return true;
}

}  // namespace

void AfterSplit(Proc& p, std::int32_t k, bool orderWasValid, bool domWasValid, bool arcDomWasValid) {
  GraphChanged(p);
  if (!orderWasValid || !NumberSplitInPlace(p, k)) Number(p);
  p.orderValid = true;
  ir::NodeType& node = Node(p, k);
  std::int32_t a = At(node.predArcs, 0), f = At(node.preds, 0), t = At(node.succs, 0);
  ir::NodeType& from = Node(p, f);
  // K lies on the paths through arc a alone: it dominates nothing but
  // itself, and a lies on every path to it.  t keeps its dominators unless
  // a was the only arc by which paths entered it (K then dominates it).
  bool leaf = domWasValid && arcDomWasValid && Node(p, t).domEntryArc != a &&
              from.domEnter >= 0 && from.domFree >= 0 && from.domFree < from.domFreeEnd && node.reached;
  if (!leaf) {
    FindDominators(p);
    FindArcsDominators(p);
    return;
  }
  node.idom = f;
  node.domChild = node.domPrev = ir::kNoNode;
  node.domNext = from.domChild;
  if (from.domChild != ir::kNoNode) Node(p, from.domChild).domPrev = k;
  from.domChild = k;
  node.domEnter = from.domFree++;
  node.domLeave = node.domEnter + 1;
  node.domDepth = from.domDepth + 1;
  node.domFree = node.domFreeEnd = -1;
  node.domEntryArc = a;
  ir::ArcType& arc = Arc(p, a);
  arc.domEnter = node.domEnter;
  arc.domLeave = node.domLeave;
  arc.domDepth = node.domDepth;
  p.domValid = p.arcDomValid = true;
}

bool ArcDominates(const Proc& p, std::int32_t a, std::int32_t n) {
  NC_ASSERT_CODE(p.arcDomValid, kVerify);
  if (a < 0 || a >= p.nArcs || n < 0 || n >= p.nNodes) return false;
  const ir::ArcType& arc = Arc(p, a);
  return Within(arc.domEnter, arc.domLeave, arc.domDepth, Node(p, n));
}

}  // namespace ControlGraph
