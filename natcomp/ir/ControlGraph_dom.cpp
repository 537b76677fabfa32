// Orders, reachability and dominators.
//
// The depth-first numbering gives the reverse postorder of the nodes
// reachable from node 0.  Dominators and post-dominators are computed as
// immediate dominators first (the iterative scheme of Cooper, Harvey and
// Kennedy over the reverse postorder, linear in practice) and then written
// out as the `dom` / `pdom` bit sets that the passes read: a node's set is
// its immediate dominator's set plus itself.  The result is the set every
// node's dominators form, however large the graph.  The trees are read back
// from the sets, because passes may patch the sets in place.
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
    stack.emplace_back(0, Node(p, 0).nSucc - 1);
    while (!stack.empty()) {
      auto& [n, i] = stack.back();
      if (i >= 0) {
        std::int32_t s = At(Node(p, n).succs, i--);
        if (!Node(p, s).reached) {
          Node(p, s).reached = true;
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
}

}  // namespace detail

void GraphChanged(Proc& p) {
  p.dfValid = p.rdfValid = p.orderValid = p.domValid = false;
  p.arcDomValid = p.pdomValid = p.domTreeValid = p.pdomTreeValid = false;
}

void TopSort(Proc& p) {
  if (p.orderValid) return;
  Number(p);
  p.orderValid = true;
}

bool DropFromOrder(Proc& p, std::int32_t x) {
  ir::NodeType& gone = Node(p, x);
  if (x == 0 || !gone.reached || p.order.size() != static_cast<std::size_t>(p.nNodes) || gone.order < p.orderStart ||
      gone.order >= p.nNodes || OrderAt(p, gone.order) != x)
    return false;
  for (std::int32_t n = 1; n < p.nNodes; ++n) {
    ir::NodeType& node = p.nodes[static_cast<std::size_t>(n)];
    if (!node.alive) node.reached = false;
    else if (n != x && !node.reached) return false;
  }
  for (std::int32_t k = gone.order; k > p.orderStart; --k) {
    std::int32_t m = p.order[static_cast<std::size_t>(k - 1)];
    p.order[static_cast<std::size_t>(k)] = m;
    Node(p, m).order = k;
  }
  ++p.orderStart;
  gone.reached = false;
  p.orderValid = true;
  return true;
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

// Immediate dominators over a numbering: `rank` gives each node's position
// (higher = later), `preds` the edges to follow backwards.  Nodes with a
// rank of -1 take no part.  Returns idom by node (the root is its own).
template <class PredsOf>
std::vector<std::int32_t> ImmediateDominators(const std::vector<std::int32_t>& sequence,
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

// Writes the sets: each node's set is its immediate dominator's plus itself,
// in an order where the dominator comes first.
void WriteDominatorSets(Proc& p, const std::vector<std::int32_t>& sequence, const std::vector<std::int32_t>& idom,
                        BitVect::BitVect ir::NodeType::*field) {
  std::int32_t bits = p.nNodes;
  for (std::int32_t n : sequence) {
    BitVect::BitVect& set = Node(p, n).*field;
    SetSize(set, bits);
    std::int32_t d = idom[static_cast<std::size_t>(n)];
    if (d < 0) SetFillOnes(set, bits);       // not linked to the root: every node
    else if (d == n) SetClear(set, bits);    // the root
    else SetCopy(set, Node(p, d).*field, bits);
    SetIncl(set, n);
  }
}

// The member of n's set (other than n, among the nodes with a rank) that
// `better` prefers; kNoNode when there is none.
template <class Better>
std::int32_t BestMember(const Proc& p, BitVect::BitVect set, std::int32_t n, Better better) {
  std::int32_t best = ir::kNoNode;
  ForEachMember(set, p.nNodes, [&](std::int32_t d) {
    if (d == n || !Node(p, d).alive || !Node(p, d).reached) return;
    if (best == ir::kNoNode || better(d, best)) best = d;
  });
  return best;
}

}  // namespace

void FindDominators(Proc& p) {
  if (p.domValid) return;
  EnsureOrder(p);
  std::vector<std::int32_t> sequence, rank;
  ReversePostorder(p, sequence, rank);
  auto preds = [&p](std::int32_t n, auto visit) {
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nPred; ++i) visit(At(node.preds, i));
  };
  WriteDominatorSets(p, sequence, ImmediateDominators(sequence, rank, preds, p.nNodes), &ir::NodeType::dom);
  p.domValid = true;
}

std::int32_t ImmediateDominator(const Proc& p, std::int32_t n) {
  NC_ASSERT_CODE(p.domValid, kVerify);
  const ir::NodeType& node = Node(p, n);
  if (n == 0 || !node.reached) return ir::kNoNode;
  return BestMember(p, node.dom, n, [&p, &node](std::int32_t d, std::int32_t best) {
    return Node(p, d).order < node.order && Node(p, d).order > Node(p, best).order;
  });
}

bool Dominates(const Proc& p, std::int32_t a, std::int32_t b) {
  NC_ASSERT_CODE(p.domValid, kVerify);
  return SetIn(Node(p, b).dom, a);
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
  if (a->node != b->node) return SetIn(Node(p, b->node).dom, a->node);
  // Two triads of one list: their ranks order them.
  if (a->node != ir::kNoNode) return a->rank < b->rank;
  return SameNodeBefore(a, b, 0x7FFFFFFF);
}

bool TriadeDominatesNear(Proc& p, const Triade* a, const Triade* b) {
  constexpr std::int32_t kNear = 201;
  if (a == b) return false;
  if (a->node != b->node) return SetIn(Node(p, b->node).dom, a->node);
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
  std::vector<std::int32_t> ipdom = ImmediateDominators(sequence, rank, succs, p.nNodes);
  // Reachable nodes that cannot reach the stop node keep the full set.
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k)
    if (std::int32_t n = OrderAt(p, k); rank[static_cast<std::size_t>(n)] < 0) sequence.push_back(n);
  WriteDominatorSets(p, sequence, ipdom, &ir::NodeType::pdom);
  p.pdomValid = true;
}

bool PDominates(const Proc& p, std::int32_t a, std::int32_t b) {
  NC_ASSERT_CODE(p.pdomValid, kVerify);
  return SetIn(Node(p, b).pdom, a);
}

void ClearPDominators(Proc& p) {
  for (std::int32_t n = 0; n < p.nNodes; ++n) BitVect::BitVectFree(p.nodes[static_cast<std::size_t>(n)].pdom);
  p.pdomValid = false;
}

// ---------------------------------------------------------------------------
// Trees

void MakeDominatorsTree(Proc& p) {
  if (p.domTreeValid) return;
  FindDominators(p);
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
  std::int32_t stop = p.stopNode;
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) Node(p, OrderAt(p, k)).treeChild = ir::kNoNode;
  Node(p, stop).treeParent = Node(p, stop).treeSibling = ir::kNoNode;
  // The immediate post-dominator is the strict post-dominator that every
  // other one post-dominates: the one with the largest set.
  std::vector<std::int32_t> size(static_cast<std::size_t>(p.nNodes), 0);
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    size[static_cast<std::size_t>(n)] = SetCount(Node(p, n).pdom, p.nNodes);
  }
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    std::int32_t n = OrderAt(p, k);
    if (n == stop) continue;
    std::int32_t c = BestMember(p, Node(p, n).pdom, n, [&size](std::int32_t d, std::int32_t best) {
      return size[static_cast<std::size_t>(d)] > size[static_cast<std::size_t>(best)];
    });
    if (c == ir::kNoNode) c = stop;
    ir::NodeType& node = Node(p, n);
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
// plus the arc), in one pass over the nodes.
void FindArcsDominators(Proc& p) {
  if (p.arcDomValid) return;
  EnsureOrder(p);
  std::vector<std::int32_t> sequence, rank;
  ReversePostorder(p, sequence, rank);
  auto preds = [&p](std::int32_t n, auto visit) {
    const ir::NodeType& node = Node(p, n);
    for (std::int32_t i = 0; i < node.nPred; ++i) visit(At(node.preds, i));
  };
  std::vector<std::int32_t> idom = ImmediateDominators(sequence, rank, preds, p.nNodes);
  // Intervals of a preorder walk of the dominator tree: d dominates n when
  // n's entry lies within d's interval.
  std::vector<std::int32_t> firstChild(static_cast<std::size_t>(p.nNodes), -1),
      nextSibling(static_cast<std::size_t>(p.nNodes), -1);
  for (std::size_t k = sequence.size(); k-- > 1;) {
    std::int32_t n = sequence[k], d = idom[static_cast<std::size_t>(n)];
    nextSibling[static_cast<std::size_t>(n)] = firstChild[static_cast<std::size_t>(d)];
    firstChild[static_cast<std::size_t>(d)] = n;
  }
  std::vector<std::int32_t> enter(static_cast<std::size_t>(p.nNodes), -1), leave(static_cast<std::size_t>(p.nNodes), -1);
  std::int32_t clock = 0;
  if (!sequence.empty()) {
    std::vector<std::int32_t> stack{sequence.front()};
    while (!stack.empty()) {
      std::int32_t n = stack.back();
      if (enter[static_cast<std::size_t>(n)] < 0) {
        enter[static_cast<std::size_t>(n)] = clock++;
        for (std::int32_t c = firstChild[static_cast<std::size_t>(n)]; c >= 0; c = nextSibling[static_cast<std::size_t>(c)])
          stack.push_back(c);
        continue;
      }
      leave[static_cast<std::size_t>(n)] = clock;
      stack.pop_back();
    }
  }
  auto dominates = [&](std::int32_t d, std::int32_t n) {
    std::int32_t e = enter[static_cast<std::size_t>(n)];
    return e >= enter[static_cast<std::size_t>(d)] && e < leave[static_cast<std::size_t>(d)];
  };
  std::int32_t bits = p.nArcs;
  for (std::size_t k = 0; k < sequence.size(); ++k) {
    std::int32_t n = sequence[k];
    BitVect::BitVect& set = Node(p, n).arcDom;
    SetSize(set, bits);
    if (k == 0) {
      SetClear(set, bits);
      continue;
    }
    SetCopy(set, Node(p, idom[static_cast<std::size_t>(n)]).arcDom, bits);
    const ir::NodeType& node = Node(p, n);
    std::int32_t entry = -1, entries = 0;
    for (std::int32_t j = 0; j < node.nPred; ++j) {
      std::int32_t q = At(node.preds, j);
      if (!Node(p, q).reached || dominates(n, q)) continue;
      entry = At(node.predArcs, j);
      ++entries;
    }
    if (entries == 1) SetIncl(set, entry);
  }
  p.arcDomValid = true;
}

void DominatorsAfterMerge(Proc& p, std::int32_t s, std::int32_t a, bool domWasValid, bool arcDomWasValid) {
  // A path to a node of the merged graph is a path of the old graph with
  // s (and the arc into it) taken out: each other node keeps its dominators
  // and arc dominators but those two.
  p.orderValid = false;
  EnsureOrder(p);
  for (std::int32_t k = p.orderStart; k < p.nNodes; ++k) {
    ir::NodeType& node = Node(p, OrderAt(p, k));
    if (domWasValid) SetExcl(node.dom, s);
    if (arcDomWasValid) SetExcl(node.arcDom, a);
  }
  p.domValid = domWasValid;
  p.arcDomValid = arcDomWasValid;
}

bool ArcDominates(const Proc& p, std::int32_t a, std::int32_t n) {
  NC_ASSERT_CODE(p.arcDomValid, kVerify);
  return SetIn(Node(p, n).arcDom, a);
}

}  // namespace ControlGraph
