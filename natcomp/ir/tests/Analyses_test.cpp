// Orders, dominators, frontiers, the stop node, handler regions and loops:
// the edge cases, and random graphs against networkx (computed at build
// time) and against brute-force definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/tests/GraphFixture.h"

namespace {

using graph_test::GraphTest;
using graph_test::FailureCode;
using V = std::vector<std::int32_t>;
using Arcs = std::vector<std::pair<std::int32_t, std::int32_t>>;
namespace cg = ControlGraph;

Arcs RandomArcs(std::mt19937& rng, std::int32_t nodes, bool acyclic);

class Analyses : public GraphTest {
protected:
  std::vector<std::int32_t> Rpo() { return {P().order.begin() + P().orderStart, P().order.end()}; }
  V Children(std::int32_t n) {
    V out;
    for (std::int32_t c = N(n).treeChild; c != ir::kNoNode; c = N(c).treeSibling) out.push_back(c);
    return out;
  }
  std::set<std::int32_t> Members(BitVect::BitVect set, std::int32_t bits) {
    std::set<std::int32_t> out;
    for (std::int32_t i = 0; i < bits; ++i)
      if (set != nullptr && i < 32 * set->count && BitVect::BitVectIn(set, i)) out.insert(i);
    return out;
  }
  // The nodes below `nodes` that dominate n; the arcs below `arcs` that lie
  // on every path to n.
  std::set<std::int32_t> Dominators(std::int32_t n, std::int32_t nodes) {
    std::set<std::int32_t> out;
    for (std::int32_t d = 0; d < nodes; ++d)
      if (cg::Dominates(P(), d, n)) out.insert(d);
    return out;
  }
  std::set<std::int32_t> ArcDominators(std::int32_t n, std::int32_t arcs) {
    std::set<std::int32_t> out;
    for (std::int32_t a = 0; a < arcs; ++a)
      if (cg::ArcDominates(P(), a, n)) out.insert(a);
    return out;
  }

  // Nodes reached from `from` along alive arcs, leaving out a node or an arc.
  std::vector<bool> Reach(std::int32_t from, std::int32_t withoutNode = -1, std::int32_t withoutArc = -1) {
    std::vector<bool> seen(static_cast<std::size_t>(P().nNodes), false);
    if (from == withoutNode) return seen;
    V stack{from};
    seen[static_cast<std::size_t>(from)] = true;
    while (!stack.empty()) {
      std::int32_t n = stack.back();
      stack.pop_back();
      for (std::int32_t i = 0; i < N(n).nSucc; ++i) {
        std::int32_t a = N(n).succArcs[static_cast<std::size_t>(i)], s = N(n).succs[static_cast<std::size_t>(i)];
        if (a == withoutArc || s == withoutNode || seen[static_cast<std::size_t>(s)]) continue;
        seen[static_cast<std::size_t>(s)] = true;
        stack.push_back(s);
      }
    }
    return seen;
  }
  bool BruteDominates(std::int32_t a, std::int32_t b) { return a == b || !Reach(0, a)[static_cast<std::size_t>(b)]; }
  // A fresh random graph without cycles of 3 to 16 nodes, numbered, with
  // its dominators and arc dominators; answers its node count.
  std::int32_t BuildAcyclic(std::mt19937& rng) {
    Fresh();
    std::int32_t nodes = 3 + static_cast<std::int32_t>(rng() % 14);
    Build(nodes, RandomArcs(rng, nodes, true));
    cg::TopSort(P());
    cg::FindArcsDominators(P());
    cg::FindDominators(P());
    return nodes;
  }
  // The dominators of every reached node but `gone`, and the arcs that lie
  // on every path to it, as the definitions give them on the graph.
  void ExpectDominatorsOfTheDefinitions(std::int32_t gone) {
    for (std::int32_t b = 0; b < P().nNodes; ++b) {
      if (b == gone || !N(b).alive || !N(b).reached) continue;
      for (std::int32_t a = 0; a < P().nNodes; ++a)
        if (a != gone && N(a).alive) {
          EXPECT_EQ(cg::Dominates(P(), a, b), BruteDominates(a, b)) << a << " " << b;
        }
      for (std::int32_t a = 0; a < P().nArcs; ++a)
        if (P().arcs[static_cast<std::size_t>(a)].to != 0) {
          EXPECT_EQ(cg::ArcDominates(P(), a, b), !Reach(0, -1, a)[static_cast<std::size_t>(b)]) << a << " " << b;
        }
    }
  }
  // The immediate dominator of every reached node as the tree answers.
  std::map<std::int32_t, std::int32_t> Parents() {
    std::map<std::int32_t, std::int32_t> parents;
    for (std::int32_t n = 1; n < P().nNodes; ++n)
      if (N(n).alive && N(n).reached) parents[n] = cg::ImmediateDominator(P(), n);
    return parents;
  }
  // The same for every pair: without[a][b] is whether b is reached from 0 without a.
  std::vector<std::vector<bool>> ReachWithout() {
    std::vector<std::vector<bool>> without;
    for (std::int32_t a = 0; a < P().nNodes; ++a) without.push_back(Reach(0, a));
    return without;
  }
};

// ---------------------------------------------------------------------------
// Orders and dominators

TEST_F(Analyses, OneNode) {
  Build(1, {});
  cg::MakeDominatorsTree(P());
  EXPECT_EQ(P().orderStart, 0);
  EXPECT_EQ(P().order[0], 0);
  EXPECT_EQ(Dominators(0, 1), std::set<std::int32_t>{0});
  EXPECT_EQ(N(0).treeParent, ir::kNoNode);
  EXPECT_EQ(N(0).treeChild, ir::kNoNode);
}

TEST_F(Analyses, UnreachableNodes) {
  Build(5, {{0, 2}, {1, 2}, {3, 4}, {4, 3}});
  cg::TopSort(P());
  EXPECT_EQ(P().orderStart, 3);
  EXPECT_EQ(Rpo(), (V{0, 2}));
  EXPECT_FALSE(N(1).reached);
  cg::KillUnreachableNodes(P(), false);
  EXPECT_FALSE(N(1).alive || N(3).alive || N(4).alive);
  EXPECT_TRUE(N(0).alive);
  EXPECT_FALSE(P().orderValid);
  cg::KillUnreachableNodes(P(), false);  // nothing left to kill: the order stays valid
  EXPECT_TRUE(P().orderValid);
  cg::CheckInvariants(P());
}

TEST_F(Analyses, Diamond) {
  Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
  cg::MakeDominatorsTree(P());
  EXPECT_EQ(Rpo(), (V{0, 1, 2, 3}));
  EXPECT_EQ(N(3).treeParent, 0);
  EXPECT_EQ(Children(0), (V{3, 2, 1}));
}

TEST_F(Analyses, SimpleLoop) {
  Build(4, {{0, 1}, {1, 2}, {2, 1}, {2, 3}});
  cg::FindDominators(P());
  EXPECT_EQ(Dominators(2, 4), (std::set<std::int32_t>{0, 1, 2}));
  EXPECT_EQ(Dominators(1, 4), (std::set<std::int32_t>{0, 1}));
  EXPECT_TRUE(cg::Dominates(P(), 1, 3));
  cg::NewArc(P(), 0, 3, 0, 0);
  EXPECT_EQ(FailureCode([&] { cg::Dominates(P(), 1, 3); }), 15);
}

TEST_F(Analyses, TriadeDominance) {
  Build(2, {{0, 1}});
  std::vector<ir::Triade*> t;
  for (int i = 0; i < 203; ++i) {
    t.push_back(Make(ir::o_assign, ir::tc_int, 4, {i}));
    cg::InsertTriadeBefore(P(), t.back(), N(0).last);
  }
  cg::FindDominators(P());
  EXPECT_FALSE(cg::TriadeDominates(P(), t[5], t[5]));
  EXPECT_TRUE(cg::TriadeDominates(P(), N(0).first, N(0).last));
  EXPECT_FALSE(cg::TriadeDominates(P(), N(0).last, N(0).first));
  EXPECT_TRUE(cg::TriadeDominates(P(), t[1], N(1).first));
  EXPECT_TRUE(cg::TriadeDominates(P(), t[1], t[202]));
  EXPECT_TRUE(cg::TriadeDominatesNear(P(), t[1], t[202]));   // the 201st after it
  EXPECT_TRUE(cg::TriadeDominatesNear(P(), t[0], t[202]));   // the first triad: decided by the list end
  ir::Triade* extra = Make(ir::o_assign, ir::tc_int, 4, {9});
  cg::InsertTriadeBefore(P(), extra, N(0).last);
  EXPECT_TRUE(cg::TriadeDominates(P(), t[1], extra));
  EXPECT_FALSE(cg::TriadeDominatesNear(P(), t[1], extra));  // 202 triads after t[1]
}

// Triads put at the ends, between two, time after time before the same
// one, and taken out of the middle, the list split and joined again: the
// order the two tests give is the list's, by its ranks, as a walk gives it.
TEST_F(Analyses, TriadeOrderAfterListEdits) {
  Build(2, {{0, 1}});
  std::mt19937 random(12);
  std::vector<ir::Triade*> list;  // node 0's list but its goto, in order
  auto put = [&](std::size_t at) {
    ir::Triade* t = Make(ir::o_assign, ir::tc_int, 4, {static_cast<std::int32_t>(list.size())});
    if (at < list.size()) cg::InsertTriadeBefore(P(), t, list[at]);
    else cg::InsertTriadeBefore(P(), t, N(0).last);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), t);
  };
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 300; ++i) put(list.size());                   // before the goto, time after time
    for (int i = 0; i < 100; ++i) put(0);                             // before the first
    for (int i = 0; i < 100; ++i) put(list.size() / 2);               // before the same middle triad
    for (int i = 0; i < 200; ++i) put(random() % (list.size() + 1));  // anywhere
    for (int i = 0; i < 150; ++i) {
      std::size_t at = 1 + random() % (list.size() - 2);
      cg::UnlinkTriade(P(), list[at]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    }
    cg::FindDominators(P());
    std::vector<const ir::Triade*> all(list.begin(), list.end());
    all.push_back(N(0).last);
    for (int k = 0; k < 4000; ++k) {
      std::size_t i = random() % all.size(), j = random() % all.size();
      if (k % 2 == 0) j = std::min(all.size() - 1, i + random() % 300);
      bool before = i < j;
      bool near = before && (i == 0 || j + 1 == all.size() || j - i <= 201);
      ASSERT_EQ(cg::TriadeDominates(P(), all[i], all[j]), before) << i << " " << j;
      ASSERT_EQ(cg::TriadeDominatesNear(P(), all[i], all[j]), near) << i << " " << j;
      // The answers for one triad and many, after one walk of the list.
      ASSERT_EQ(cg::NearFrom(P(), all[i]).Dominates(P(), all[j]), near) << i << " " << j;
    }
    EXPECT_TRUE(cg::NearFrom(P(), all[1]).Dominates(P(), N(1).first));  // another node, by the dominators
    cg::CheckInvariants(P());
  }
  // Split behind the middle triad and joined again: the order holds.
  std::size_t middle = list.size() / 2;
  std::int32_t k = cg::SplitNode(P(), list[middle], false);
  EXPECT_EQ(list[middle + 1]->node, k);
  EXPECT_TRUE(cg::MergeNodes(P(), 0, k, false));
  cg::FindDominators(P());
  EXPECT_TRUE(cg::TriadeDominates(P(), list[middle], list[middle + 1]));
  EXPECT_FALSE(cg::TriadeDominates(P(), list[middle + 1], list[middle]));
  EXPECT_TRUE(cg::TriadeDominates(P(), list[0], list.back()));
  cg::CheckInvariants(P());
}

TEST_F(Analyses, ArcDominators) {
  Build(5, {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 4}});
  cg::FindArcsDominators(P());
  EXPECT_EQ(ArcDominators(2, 5), (std::set<std::int32_t>{0, 1}));
  EXPECT_EQ(ArcDominators(4, 5), (std::set<std::int32_t>{0}));
  EXPECT_TRUE(cg::ArcDominates(P(), 0, 4));
  EXPECT_FALSE(cg::ArcDominates(P(), 3, 4));
}

// ---------------------------------------------------------------------------
// Frontiers, stop node, handler regions

TEST_F(Analyses, DominanceFrontiers) {
  const struct {
    const char* name;
    std::int32_t nodes;
    Arcs arcs;
    std::map<std::int32_t, V> frontiers;
  } cases[] = {
      {"straight line", 3, {{0, 1}, {1, 2}}, {}},
      {"if-then-else", 4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {{1, {3}}, {2, {3}}}},
      {"loop", 4, {{0, 1}, {1, 2}, {2, 1}, {2, 3}}, {{1, {1}}, {2, {1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Build(c.nodes, c.arcs);
    cg::FindDF(P());
    for (std::int32_t n = 0; n < c.nodes; ++n) {
      auto it = c.frontiers.find(n);
      EXPECT_EQ(Frontier(n), it == c.frontiers.end() ? V{} : it->second) << n;
    }
  }
}

TEST_F(Analyses, FrontierKindsShareTheStorage) {
  Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
  cg::FindDF(P());
  cg::MakeStop(P());
  cg::FindRDF(P());
  EXPECT_FALSE(P().dfValid);
  EXPECT_TRUE(P().rdfValid);
  EXPECT_EQ(Frontier(1), V{0});
  cg::FindDF(P());
  EXPECT_FALSE(P().rdfValid);
  EXPECT_EQ(Frontier(1), V{3});
}

TEST_F(Analyses, ReverseFrontierOfATwoWayBranch) {
  // Node 1 branches with both arcs to node 2; node 3 reaches 2 alone.
  Build(5, {{0, 1}, {1, 2}, {1, 2}, {0, 3}, {3, 2}, {2, 4}});
  cg::MakeStop(P());
  cg::FindRDF(P());
  EXPECT_EQ(N(1).treeParent, 2);
  EXPECT_EQ(N(3).treeParent, 2);
  EXPECT_EQ(Frontier(2), V{1});  // the branch enters, the plain predecessor does not
}

TEST_F(Analyses, StopNode) {
  Build(3, {{0, 1}, {1, 2}});
  cg::MakeStop(P());
  EXPECT_EQ(P().stopNode, 3);
  EXPECT_EQ(Preds(3), V{2});
  Fresh();
  Build(4, {{0, 1}, {1, 2}, {2, 3}, {3, 1}});  // an endless cycle
  cg::MakeStop(P());
  EXPECT_EQ(Preds(P().stopNode), V{3});
  std::int32_t arcs = P().nArcs;
  cg::MakeStop(P());
  EXPECT_EQ(P().nArcs, arcs);
  P().domValid = true;
  cg::KillStop(P());
  EXPECT_FALSE(P().stopValid);
  EXPECT_FALSE(P().domValid);
  EXPECT_EQ(N(3).nSucc, 1);
}

TEST_F(Analyses, CatchMarks) {
  // 0 -> 1 -> {2, h=3}; 2 -> 4; 3 -> 4; 5 unreachable.
  Build(6, {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 4}});
  N(3).handlerEntry = true;
  EXPECT_EQ(FailureCode([&] { cg::MarkCatchNodes(P()); }), 15);
  cg::TopSort(P());
  cg::MarkCatchNodes(P());
  EXPECT_EQ(N(0).catchMark, 0);
  EXPECT_EQ(N(1).catchMark, 0);
  EXPECT_EQ(N(3).catchMark, 0);  // the handler entry belongs to the region around it
  EXPECT_EQ(N(2).catchMark, 3);
  EXPECT_EQ(N(5).catchMark, -1);
  EXPECT_EQ(N(4).catchMark, 0);  // reached first through the handler walk
}

// ---------------------------------------------------------------------------
// Loops

TEST_F(Analyses, SelfLoopReusesOrMakesAPreHeader) {
  Build(3, {{0, 1}, {1, 1}, {1, 2}});
  cg::FindLoops(P());
  ASSERT_EQ(P().nLoops, 1);
  EXPECT_EQ(Members(P().loops[0].nodeSet, 3), std::set<std::int32_t>{1});
  EXPECT_EQ(P().loops[0].preheader, 0);
  EXPECT_EQ(P().nNodes, 3);
  Fresh();
  Build(4, {{0, 1}, {0, 3}, {1, 1}, {1, 2}});  // 0 has two successors
  cg::FindLoops(P());
  EXPECT_EQ(P().loops[0].preheader, 4);
  EXPECT_EQ(Succs(4), V{1});
}

TEST_F(Analyses, WhileLoopGetsAPreHeaderWithSplitFis) {
  // 0 -> {1, 4}; 1 -> {2, 3}; 2 -> 1; the header 1 merges two values.
  Build(5, {{0, 1}, {0, 4}, {1, 2}, {1, 3}, {2, 1}});
  std::int32_t entry = DefineIn(0, 1), back = DefineIn(2, 2);
  ir::Triade* fi = FiIn(1, {entry, back});
  cg::FindLoops(P());
  ASSERT_EQ(P().nLoops, 1);
  std::int32_t pre = P().loops[0].preheader;
  EXPECT_EQ(pre, 5);
  EXPECT_EQ(N(pre).last->op, ir::o_goto);
  EXPECT_EQ(Preds(1), (V{2, pre}));
  ASSERT_EQ(fi->params.size(), 2);
  EXPECT_EQ(fi->params[0]->index, back);
  // The copy in the pre-header had one operand and was simplified away.
  EXPECT_EQ(fi->params[1]->index, entry);
  EXPECT_EQ(N(pre).first, N(pre).last);
  EXPECT_EQ(cg::CheckCorrectness(P()), 0);
  cg::CheckInvariants(P());
}

TEST_F(Analyses, HeaderWithTwoBackArcs) {
  Build(5, {{0, 1}, {0, 4}, {1, 2}, {2, 1}, {1, 3}, {3, 1}});
  cg::FindLoops(P());
  ASSERT_EQ(P().nLoops, 2);
  // Loop 0 (inside) has header 1; loop 1 has the first pre-header as header.
  std::int32_t inner = P().arcs[static_cast<std::size_t>(P().loops[0].backArc)].to;
  std::int32_t outer = P().arcs[static_cast<std::size_t>(P().loops[1].backArc)].to;
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 5);
  EXPECT_TRUE(cg::LoopInLoop(P(), 0, 1));
  EXPECT_FALSE(cg::LoopInLoop(P(), 1, 0));
}

TEST_F(Analyses, NestedLoops) {
  // 0 -> 1 (outer header) -> 2 (inner header) -> 3 -> 2; 3 -> 4 -> 1; 1 -> 5.
  Build(6, {{0, 1}, {1, 2}, {1, 5}, {2, 3}, {3, 2}, {3, 4}, {4, 1}});
  cg::FindLoops(P());
  ASSERT_EQ(P().nLoops, 2);
  EXPECT_EQ(P().arcs[static_cast<std::size_t>(P().loops[0].backArc)].to, 2);
  EXPECT_EQ(N(3).loop, 0);
  EXPECT_EQ(N(3).loopDepth, 2);
  EXPECT_EQ(N(P().loops[0].preheader).loopDepth, 1);
  EXPECT_EQ(Members(P().loops[0].exits, P().nNodes), std::set<std::int32_t>{3});
  // Forgetting the inner loop drops the outer one too.
  cg::ForgetLoop(P(), 0);
  EXPECT_FALSE(P().loopsValid);
  EXPECT_EQ(P().loops[0].nodeSet, nullptr);
  EXPECT_EQ(P().loops[1].nodeSet, nullptr);
  EXPECT_EQ(N(3).loop, -1);
  cg::FindLoops(P());
  EXPECT_EQ(P().nLoops, 2);
  EXPECT_TRUE(cg::LoopInLoop(P(), 0, -1));
  EXPECT_FALSE(cg::LoopInLoop(P(), -1, 0));
  EXPECT_FALSE(cg::LoopInLoop(P(), 0, 0));
}

TEST_F(Analyses, NoLoops) {
  Build(3, {{0, 1}, {1, 2}});
  cg::FindLoops(P());
  EXPECT_EQ(P().nLoops, 0);
  for (std::int32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(N(n).loop, -1);
    EXPECT_EQ(N(n).loopDepth, 0);
  }
}

TEST_F(Analyses, KillingAPreHeaderDropsItsLoop) {
  Build(5, {{0, 1}, {0, 4}, {1, 2}, {2, 1}, {1, 3}});
  cg::FindLoops(P());
  std::int32_t pre = P().loops[0].preheader;
  cg::KillNode(P(), pre, true, false);
  EXPECT_EQ(P().loops[0].nodeSet, nullptr);
  EXPECT_FALSE(P().loopsValid);
}

// ---------------------------------------------------------------------------
// Random graphs

// One graph of the oracle file.
struct OracleGraph {
  std::int32_t nodes = 0;
  bool post = false;
  Arcs arcs;
  std::map<std::int32_t, std::int32_t> idom, ipdom;
  std::map<std::int32_t, std::set<std::int32_t>> df;
};

void ReadOracle(std::istream& in, std::vector<OracleGraph>& graphs);

const std::vector<OracleGraph>& Oracle() {
  static const std::vector<OracleGraph> graphs = [] {
    std::vector<OracleGraph> read;
    std::ifstream in(GRAPH_ORACLE);
    EXPECT_TRUE(in) << "missing " << GRAPH_ORACLE;
    ReadOracle(in, read);
    return read;
  }();
  return graphs;
}

void ReadOracle(std::istream& in, std::vector<OracleGraph>& graphs) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    char tag = 0;
    s >> tag;
    std::int32_t a = 0, b = 0;
    switch (tag) {
      case 'g': {
        graphs.emplace_back();
        int post = 0;
        s >> graphs.back().nodes >> post;
        graphs.back().post = post != 0;
        break;
      }
      case 'a':
        while (s >> a >> b) graphs.back().arcs.emplace_back(a, b);
        break;
      case 'i':
        while (s >> a >> b) graphs.back().idom[a] = b;
        break;
      case 'p':
        while (s >> a >> b) graphs.back().ipdom[a] = b;
        break;
      case 'f': {
        s >> a;
        auto& set = graphs.back().df[a];
        while (s >> b) set.insert(b);
        break;
      }
      default: break;
    }
  }
}

class RandomGraphs : public Analyses {
protected:
  // The frontiers as the definition orders them: the local part in
  // successor (predecessor) order, then the children's entries in child
  // order, each node once, leaving out those whose tree parent is n.
  std::map<std::int32_t, V> ReferenceFrontiers(std::int32_t root, bool reverse) {
    std::map<std::int32_t, V> out;
    std::function<void(std::int32_t)> visit = [&](std::int32_t n) {
      V children = Children(n);
      for (std::int32_t c : children) visit(c);
      V& f = out[n];
      auto add = [&](std::int32_t y) {
        if (N(y).treeParent != n && std::find(f.begin(), f.end(), y) == f.end()) f.push_back(y);
      };
      if (!reverse) {
        for (std::int32_t s : Succs(n)) add(s);
      } else {
        for (std::int32_t q : Preds(n))
          if (N(q).reached && !(N(q).treeParent == n && N(q).nSucc == 1) &&
              std::find(f.begin(), f.end(), q) == f.end())
            f.push_back(q);
      }
      for (std::int32_t c : children)
        for (std::int32_t y : out[c]) add(y);
    };
    visit(root);
    return out;
  }

  void CheckDominators(const OracleGraph& g, bool small) {
    cg::FindDominators(P());
    for (std::int32_t n = 1; n < g.nodes; ++n) {
      auto it = g.idom.find(n);
      ASSERT_EQ(N(n).reached, it != g.idom.end()) << n;
      if (it == g.idom.end()) continue;
      ASSERT_EQ(cg::ImmediateDominator(P(), n), it->second) << n;
    }
    if (small) {
      std::vector<std::vector<bool>> without = ReachWithout();
      for (std::int32_t a = 0; a < g.nodes; ++a)
        for (std::int32_t b = 0; b < g.nodes; ++b) {
          if (!N(b).reached) continue;
          bool dominates = a == b || !without[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
          ASSERT_EQ(cg::Dominates(P(), a, b), dominates) << a << " " << b;
        }
    }
    cg::FindDF(P());
    for (std::int32_t n = 0; n < g.nodes; ++n) {
      if (!N(n).reached) continue;
      V f = Frontier(n);
      auto it = g.df.find(n);
      ASSERT_EQ(std::set<std::int32_t>(f.begin(), f.end()), it == g.df.end() ? std::set<std::int32_t>{} : it->second) << n;
      ASSERT_EQ(std::set<std::int32_t>(f.begin(), f.end()).size(), f.size()) << n;
    }
    if (small) {
      std::map<std::int32_t, V> reference = ReferenceFrontiers(0, false);
      for (std::int32_t n = 0; n < g.nodes; ++n) {
        if (N(n).reached) {
          ASSERT_EQ(Frontier(n), reference[n]) << n;
        }
      }
    }
  }

  void CheckArcDominators(const OracleGraph& g) {
    cg::FindArcsDominators(P());
    for (std::int32_t a = 0; a < P().nArcs; ++a) {
      std::vector<bool> without = Reach(0, -1, a);
      for (std::int32_t n = 0; n < g.nodes; ++n) {
        if (N(n).reached) {
          ASSERT_EQ(cg::ArcDominates(P(), a, n), !without[static_cast<std::size_t>(n)]) << a << " " << n;
        }
      }
    }
  }

  void CheckPostDominators(const OracleGraph& g) {
    cg::MakeStop(P());
    ASSERT_EQ(P().stopNode, g.nodes);
    cg::MakePDominatorsTree(P());
    EXPECT_FALSE(P().pdomValid);  // the sets are freed with it
    for (std::int32_t n = 0; n < g.nodes; ++n) {
      auto it = g.ipdom.find(n);
      ASSERT_EQ(N(n).reached, it != g.ipdom.end()) << n;
      if (it != g.ipdom.end()) {
        ASSERT_EQ(N(n).treeParent, it->second) << n;
      }
    }
    cg::FindRDF(P());
    std::map<std::int32_t, V> reference = ReferenceFrontiers(P().stopNode, true);
    for (std::int32_t n = 0; n <= g.nodes; ++n) {
      if (N(n).reached) {
        ASSERT_EQ(Frontier(n), reference[n]) << n;
      }
    }
    cg::KillStop(P());
  }

  // Loops after FindLoops, against their definitions on the final graph.
  void CheckLoops() {
    cg::FindLoops(P());
    std::int32_t nodes = P().nNodes;
    std::set<std::int32_t> backArcs, preheaders;
    std::vector<std::vector<bool>> without = ReachWithout();
    for (std::int32_t a = 0; a < P().nArcs; ++a) {
      const ir::ArcType& arc = P().arcs[static_cast<std::size_t>(a)];
      if (arc.to != 0 && N(arc.from).reached && !without[static_cast<std::size_t>(arc.to)][static_cast<std::size_t>(arc.from)])
        backArcs.insert(a);
    }
    std::set<std::int32_t> seen;
    for (std::int32_t l = 0; l < P().nLoops; ++l) {
      const ir::LoopType& loop = P().loops[static_cast<std::size_t>(l)];
      ASSERT_NE(loop.nodeSet, nullptr);
      ASSERT_TRUE(backArcs.contains(loop.backArc));
      ASSERT_TRUE(seen.insert(loop.backArc).second);
      ASSERT_EQ(P().arcs[static_cast<std::size_t>(loop.backArc)].loop, l);
      std::int32_t h = P().arcs[static_cast<std::size_t>(loop.backArc)].to;
      // The natural loop: h and the nodes that reach the back arc's source without passing h.
      std::set<std::int32_t> body{h};
      std::int32_t source = P().arcs[static_cast<std::size_t>(loop.backArc)].from;
      for (std::int32_t n = 0; n < nodes; ++n) {
        if (!N(n).alive || n == h) continue;
        if (n == source || Reach(n, h)[static_cast<std::size_t>(source)]) body.insert(n);
      }
      ASSERT_EQ(Members(loop.nodeSet, nodes), body) << l;
      ASSERT_FALSE(body.contains(loop.preheader));
      ASSERT_EQ(Succs(loop.preheader), V{h});
      ASSERT_TRUE(preheaders.insert(loop.preheader).second);
      ASSERT_EQ(N(loop.preheader).preheaderOf, l);
      std::set<std::int32_t> exits;
      for (std::int32_t n : body)
        for (std::int32_t s : Succs(n))
          if (!body.contains(s)) exits.insert(n);
      ASSERT_EQ(Members(loop.exits, nodes), exits) << l;
      for (std::int32_t m = l + 1; m < P().nLoops; ++m) ASSERT_FALSE(cg::LoopInLoop(P(), m, l));
    }
    ASSERT_EQ(seen, backArcs);
    for (std::int32_t n = 0; n < nodes; ++n) {
      if (!N(n).reached) continue;
      std::int32_t depth = 0, innermost = -1;
      for (std::int32_t l = 0; l < P().nLoops; ++l)
        if (cg::NodeInLoop(P(), n, l)) {
          ++depth;
          if (innermost == -1) innermost = l;
        }
      ASSERT_EQ(N(n).loopDepth, depth) << n;
      if (n != 0) {
        ASSERT_EQ(N(n).loop, innermost) << n;
      }
    }
  }
};

TEST_F(RandomGraphs, AgainstNetworkxAndDefinitions) {
  const std::vector<OracleGraph>& graphs = Oracle();
  ASSERT_GT(graphs.size(), 2000u);
  std::mt19937 rng(7);
  for (std::size_t k = 0; k + 1 < graphs.size(); ++k) {
    const OracleGraph& g = graphs[k];
    SCOPED_TRACE("graph " + std::to_string(k));
    Fresh();
    Build(g.nodes, g.arcs);
    CheckDominators(g, true);
    if (HasFatalFailure()) return;
    CheckArcDominators(g);
    if (HasFatalFailure()) return;
    if (g.post) CheckPostDominators(g);
    if (HasFatalFailure()) return;
    // Loops, with fi triads to split, on the reachable part.
    cg::KillUnreachableNodes(P(), false);
    std::int32_t values[3] = {DefineIn(0, 1), DefineIn(0, 2), DefineIn(0, 3)};
    for (std::int32_t n = 1; n < P().nNodes; ++n) {
      if (!N(n).alive || N(n).nPred < 2) continue;
      ir::Triade* fi = ir::NewTriadeInit(P(), N(n).nPred, ir::o_fi, ir::tc_int, 4);
      ir::SetResultNewVar(P(), fi);
      for (std::int32_t i = 0; i < N(n).nPred; ++i) ir::ParVarUse(P(), fi->params[i], values[rng() % 3]);
      cg::PutTriadeFirst(P(), fi, n);
    }
    CheckLoops();
    if (HasFatalFailure()) return;
    cg::CheckInvariants(P());
    ASSERT_EQ(cg::CheckCorrectness(P()), 0);
  }
}

TEST_F(RandomGraphs, LargeGraphAgainstNetworkx) {
  const std::vector<OracleGraph>& graphs = Oracle();
  const OracleGraph& g = graphs.back();
  ASSERT_GT(g.nodes, 40000);
  Build(g.nodes, g.arcs);
  CheckDominators(g, false);
  cg::MakeDominatorsTree(P());
  for (const auto& [n, d] : g.idom) ASSERT_EQ(N(n).treeParent, d) << n;
}

}  // namespace

// The arcs of a random graph of `nodes` nodes: a tree from node 0, and
// fewer than `nodes` arcs more, each into a node other than 0 or, when
// `acyclic`, from a node to a higher numbered one.
namespace {
Arcs RandomArcs(std::mt19937& rng, std::int32_t nodes, bool acyclic) {
  Arcs arcs;
  for (std::int32_t n = 1; n < nodes; ++n) arcs.emplace_back(static_cast<std::int32_t>(rng() % n), n);
  for (std::int32_t k = static_cast<std::int32_t>(rng() % nodes); k > 0; --k) {
    if (acyclic) {
      std::int32_t a = static_cast<std::int32_t>(rng() % (nodes - 1));
      arcs.emplace_back(a, a + 1 + static_cast<std::int32_t>(rng() % (nodes - 1 - a)));
    } else {
      std::int32_t a = static_cast<std::int32_t>(rng() % nodes), b = 1 + static_cast<std::int32_t>(rng() % (nodes - 1));
      arcs.emplace_back(a, b);
    }
  }
  return arcs;
}
}  // namespace

// A node leaves a random graph by the two edits that keep the walk from
// node 0 as it was but for that node: its one predecessor takes over its
// successors (the node had no other predecessor), or its predecessors go
// straight to its one successor.  The numbering the edit leaves equals the
// one a new walk gives, and the reached marks and the arcs by which the
// walk met each node too.
TEST_F(Analyses, NodeLeavingTheNumberingAsANewWalkNumbers) {
  std::mt19937 rng(11);
  std::int32_t merged = 0, bypassed = 0;
  for (std::int32_t round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Fresh();
    std::int32_t nodes = 3 + static_cast<std::int32_t>(rng() % 12);
    Arcs arcs = RandomArcs(rng, nodes, false);
    Build(nodes, arcs);
    cg::TopSort(P());
    // x: a node of one successor s, neither node 0 nor x itself.
    std::int32_t x = -1;
    for (std::int32_t n = 1; n < nodes && x < 0; ++n)
      if (N(n).nSucc == 1 && N(n).succs[0] != n && N(n).succs[0] != 0 && N(n).nPred > 0) x = n;
    if (x < 0) continue;
    std::int32_t s = N(x).succs[0], gone = -1;
    cg::WalkAfterDrop walk;
    if (N(s).nPred == 1) {
      cg::KillArcKeep(P(), N(x).succArcs[0], false);
      cg::MoveSuccs(P(), s, x);
      cg::KillNode(P(), s, false, false);
      gone = s;
      walk.kind = cg::WalkAfterDrop::merged;
      ++merged;
    } else {
      std::int32_t through = N(x).succArcs[0];
      cg::MovePreds(P(), x, s);
      cg::KillArc(P(), through);
      gone = x;
      walk = {cg::WalkAfterDrop::bypassed, s, through};
      ++bypassed;
    }
    cg::GraphChanged(P());
    ASSERT_TRUE(cg::DropFromOrder(P(), gone, walk));
    EXPECT_TRUE(P().orderValid);
    // The arcs by which the walk met each node are known still.
    EXPECT_TRUE(P().walkArcsValid);
    std::vector<std::int32_t> order = Rpo(), ranks, walkArcs;
    std::vector<bool> reached;
    for (std::int32_t n = 0; n < P().nNodes; ++n) {
      ranks.push_back(N(n).alive && n != gone ? N(n).order : -1);
      walkArcs.push_back(N(n).alive && n != gone ? N(n).walkArc : -2);
      reached.push_back(N(n).reached);
    }
    cg::GraphChanged(P());
    cg::TopSort(P());
    EXPECT_EQ(order, Rpo());
    for (std::int32_t n = 0; n < P().nNodes; ++n) {
      if (N(n).alive && n != gone) {
        EXPECT_EQ(ranks[static_cast<std::size_t>(n)], N(n).order) << n;
        EXPECT_EQ(walkArcs[static_cast<std::size_t>(n)], N(n).walkArc) << n;
      }
      EXPECT_EQ(reached[static_cast<std::size_t>(n)], N(n).reached) << n;
    }
  }
  EXPECT_GT(merged, 20);
  EXPECT_GT(bypassed, 20);
}

// A node leaves a random graph without cycles by the same two edits, and
// the arc between it and the node it joins or bypasses goes with it: the
// dominator tree and the arc dominators brought up to date in place answer
// as the definitions do on the new graph (a dominates b when b is not
// reached without a, an arc when b is not reached without the arc), and the
// node that left dominates nothing and has no dominators.
TEST_F(Analyses, DominatorsTakenOutOfPathsInPlaceMatchTheDefinitions) {
  std::mt19937 rng(13);
  std::int32_t merged = 0, bypassed = 0;
  for (std::int32_t round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::int32_t nodes = BuildAcyclic(rng);
    std::int32_t x = -1;
    for (std::int32_t n = 1; n < nodes && x < 0; ++n)
      if (N(n).nSucc == 1 && N(n).nPred > 0) x = n;
    if (x < 0) continue;
    std::int32_t s = N(x).succs[0], arc = N(x).succArcs[0], gone = -1;
    if (N(s).nPred == 1) {
      cg::KillArcKeep(P(), arc, false);
      cg::MoveSuccs(P(), s, x);
      cg::KillNode(P(), s, false, false);
      gone = s;
      ++merged;
    } else {
      cg::MovePreds(P(), x, s);
      cg::KillArc(P(), arc);
      cg::KillNode(P(), x, false, false);
      gone = x;
      ++bypassed;
    }
    cg::GraphChanged(P());
    cg::TopSort(P());
    cg::TakeOutOfDominators(P(), gone, arc, true, true);
    ASSERT_TRUE(P().domValid && P().arcDomValid);
    for (std::int32_t a = 0; a < P().nNodes; ++a) EXPECT_FALSE(cg::Dominates(P(), a, gone) || cg::Dominates(P(), gone, a));
    ExpectDominatorsOfTheDefinitions(gone);
    // The tree read back agrees with one made anew.
    std::map<std::int32_t, std::int32_t> parents = Parents();
    cg::GraphChanged(P());
    cg::FindDominators(P());
    for (const auto& [n, d] : parents) EXPECT_EQ(cg::ImmediateDominator(P(), n), d) << n;
  }
  EXPECT_GT(merged, 20);
  EXPECT_GT(bypassed, 20);
}

// Arcs of a random graph without cycles split one after another, several
// from one source: after each split the dominator tree and the arc
// dominators (a new node put below the arc's source, or made anew when the
// arc was the only one into its target) answer as the definitions do on
// the new graph, the numbering is a new walk's, and the tree read back
// agrees with one made anew; most splits are numbered in place, the
// numbers and the walk's arcs being those of the new walk.
TEST_F(Analyses, DominatorsAfterSplitsMatchTheDefinitions) {
  std::mt19937 rng(17);
  std::int32_t leaves = 0, inPlace = 0;
  for (std::int32_t round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    BuildAcyclic(rng);
    for (std::int32_t split = 0; split < 6; ++split) {
      // An arc from a node of more than one successor, most often from the
      // source of the arc split before.
      std::vector<std::int32_t> candidates;
      for (std::int32_t a = 0; a < P().nArcs; ++a) {
        const ir::ArcType& arc = P().arcs[static_cast<std::size_t>(a)];
        if (arc.to != 0 && N(arc.from).nSucc > 1 && N(arc.from).reached) candidates.push_back(a);
      }
      if (candidates.empty()) break;
      std::int32_t a = candidates[rng() % candidates.size()];
      bool shared = N(P().arcs[static_cast<std::size_t>(a)].to).nPred > 1;
      std::int32_t k = cg::SplitArc(P(), a);
      // A walk sets the entry's arc; a split numbered in place leaves it.
      N(0).walkArc = -3;
      cg::AfterSplit(P(), k, true, true, true);
      ASSERT_TRUE(P().domValid && P().arcDomValid && P().orderValid);
      leaves += shared ? 1 : 0;
      inPlace += N(0).walkArc == -3 ? 1 : 0;
      N(0).walkArc = -1;
      std::vector<std::int32_t> order = Rpo();
      std::vector<std::int32_t> numbers, walkArcs;
      for (std::int32_t n = 0; n < P().nNodes; ++n) {
        numbers.push_back(N(n).reached ? N(n).order : -1);
        walkArcs.push_back(N(n).reached ? N(n).walkArc : -2);
      }
      ExpectDominatorsOfTheDefinitions(-1);
      std::map<std::int32_t, std::int32_t> parents = Parents();
      // The next split starts from the tree brought up to date: it is made
      // anew on a copy of the flags only.
      bool dom = P().domValid, arcDom = P().arcDomValid;
      std::vector<ir::NodeType> kept(P().nodes.begin(), P().nodes.begin() + P().nNodes);
      std::vector<ir::ArcType> keptArcs(P().arcs.begin(), P().arcs.begin() + P().nArcs);
      cg::GraphChanged(P());
      cg::TopSort(P());
      EXPECT_EQ(order, Rpo());
      for (std::int32_t n = 0; n < P().nNodes; ++n) {
        EXPECT_EQ(numbers[static_cast<std::size_t>(n)], N(n).reached ? N(n).order : -1) << n;
        EXPECT_EQ(walkArcs[static_cast<std::size_t>(n)], N(n).reached ? N(n).walkArc : -2) << n;
      }
      cg::FindDominators(P());
      for (const auto& [n, d] : parents) EXPECT_EQ(cg::ImmediateDominator(P(), n), d) << n;
      std::copy(kept.begin(), kept.end(), P().nodes.begin());
      std::copy(keptArcs.begin(), keptArcs.end(), P().arcs.begin());
      P().orderValid = true;
      P().domValid = dom;
      P().arcDomValid = arcDom;
    }
  }
  EXPECT_GT(leaves, 200);
  EXPECT_GT(inPlace, 200);
}

// The edits of a sweep over a random graph without cycles (nodes merged
// into their one predecessor or bypassed, arcs split) with the order kept
// lazily: a node that leaves the numbering leaves its place empty, a split
// takes the nearest empty place.  After each edit the positions order the
// reached nodes as a new walk does, and the order settled is a new walk's
// numbering, number for number.
TEST_F(Analyses, OrderWithEmptyPlacesSettlesToANewWalk) {
  std::mt19937 rng(19);
  std::int32_t drops = 0, splits = 0, withHoles = 0, splitIntoHoles = 0;
  // The reached living nodes as the positions order them.
  auto byPosition = [&] {
    V nodes;
    for (std::int32_t n = 0; n < P().nNodes; ++n)
      if (N(n).alive && N(n).reached) nodes.push_back(n);
    std::sort(nodes.begin(), nodes.end(), [&](std::int32_t a, std::int32_t b) { return N(a).order < N(b).order; });
    return nodes;
  };
  // A new walk's order, the procedure's state kept.
  auto newWalk = [&] {
    ir::Proc& p = P();
    std::vector<ir::NodeType> nodes(p.nodes.begin(), p.nodes.begin() + p.nNodes);
    V order = p.order, killed = p.killedReached;
    std::int32_t start = p.orderStart, holes = p.orderHoles, unreached = p.unreachedAlive;
    bool walkArcs = p.walkArcsValid, dom = p.domValid, arcDom = p.arcDomValid;
    p.lazyOrder = false;
    cg::GraphChanged(p);
    cg::TopSort(p);
    V fresh = Rpo();
    std::copy(nodes.begin(), nodes.end(), p.nodes.begin());
    p.order = order;
    p.killedReached = killed;
    p.orderStart = start;
    p.orderHoles = holes;
    p.unreachedAlive = unreached;
    p.walkArcsValid = walkArcs;
    p.orderValid = true;
    p.domValid = dom;
    p.arcDomValid = arcDom;
    p.lazyOrder = true;
    return fresh;
  };
  for (std::int32_t round = 0; round < 300; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    BuildAcyclic(rng);
    P().lazyOrder = true;
    for (std::int32_t step = 0; step < 8; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      bool dom = P().domValid, arcDom = P().arcDomValid;
      std::int32_t x = -1;
      for (std::int32_t n = 1; n < P().nNodes && x < 0; ++n)
        if (N(n).alive && N(n).reached && N(n).nSucc == 1 && N(n).nPred > 0) x = n;
      if (x >= 0 && rng() % 2 == 0) {
        std::int32_t s = N(x).succs[0], arc = N(x).succArcs[0], gone = -1;
        cg::WalkAfterDrop walk;
        if (N(s).nPred == 1) {
          cg::KillArcKeep(P(), arc, false);
          cg::MoveSuccs(P(), s, x);
          cg::KillNode(P(), s, false, false);
          gone = s;
          walk.kind = cg::WalkAfterDrop::merged;
        } else {
          cg::MovePreds(P(), x, s);
          cg::KillArc(P(), arc);
          gone = x;
          walk = {cg::WalkAfterDrop::bypassed, s, arc};
        }
        cg::GraphChanged(P());
        ASSERT_TRUE(cg::DropFromOrder(P(), gone, walk));
        // As the simplifier does: the bypassed node goes, the numbering is
        // valid still.
        if (gone == x) cg::KillNode(P(), x, true, false);
        P().orderValid = true;
        cg::TakeOutOfDominators(P(), gone, arc, dom, arcDom);
        ++drops;
      } else {
        V candidates;
        for (std::int32_t a = 0; a < P().nArcs; ++a) {
          const ir::ArcType& arc = P().arcs[static_cast<std::size_t>(a)];
          if (arc.to != 0 && N(arc.from).nSucc > 1 && N(arc.from).reached) candidates.push_back(a);
        }
        if (candidates.empty()) continue;
        bool holes = P().orderHoles > 0;
        std::int32_t k = cg::SplitArc(P(), candidates[rng() % candidates.size()]);
        cg::AfterSplit(P(), k, true, dom, arcDom);
        splitIntoHoles += holes && P().orderHoles > 0 ? 1 : 0;
        ++splits;
      }
      withHoles += P().orderHoles > 0 ? 1 : 0;
      ASSERT_TRUE(P().orderValid);
      EXPECT_EQ(byPosition(), newWalk());
    }
    P().lazyOrder = false;
    V positions = byPosition();
    cg::SettleOrder(P());
    EXPECT_EQ(P().orderHoles, 0);
    EXPECT_EQ(Rpo(), positions);
    V numbers;
    for (std::int32_t n = 0; n < P().nNodes; ++n) numbers.push_back(N(n).alive && N(n).reached ? N(n).order : -1);
    std::int32_t start = P().orderStart;
    cg::GraphChanged(P());
    cg::TopSort(P());
    EXPECT_EQ(Rpo(), positions);
    EXPECT_EQ(P().orderStart, start);
    for (std::int32_t n = 0; n < P().nNodes; ++n)
      EXPECT_EQ(numbers[static_cast<std::size_t>(n)], N(n).alive && N(n).reached ? N(n).order : -1) << n;
  }
  EXPECT_GT(drops, 300);
  EXPECT_GT(splits, 300);
  EXPECT_GT(withHoles, 300);
  EXPECT_GT(splitIntoHoles, 50);
}

// The numbering is left alone when another node was not reached: the walk
// is made anew.
TEST_F(Analyses, NodeLeavingTheNumberingWithAnUnreachedNodeIsRefused) {
  Build(4, {{0, 1}, {1, 2}, {3, 2}});
  cg::TopSort(P());
  std::vector<std::int32_t> before = Rpo();
  EXPECT_FALSE(cg::DropFromOrder(P(), 1));
  EXPECT_EQ(Rpo(), before);
}

// The numbering keeps count of the living nodes it did not reach through
// the edits: a node killed or added changes whether another node may leave
// it without a walk.
TEST_F(Analyses, NodeLeavingTheNumberingCountsKilledAndAddedNodes) {
  // 0 -> 1 -> 2 -> 3 -> 5; 4 -> 3 is not reached.
  Build(6, {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 3}});
  cg::TopSort(P());
  // X's predecessors go straight to its one successor.
  auto bypass = [&](std::int32_t x) {
    std::int32_t through = N(x).succArcs[0];
    cg::MovePreds(P(), x, N(x).succs[0]);
    cg::KillArc(P(), through);
    cg::GraphChanged(P());
    return cg::DropFromOrder(P(), x);
  };
  // As a new walk numbers the nodes and marks them.
  auto fresh = [&] {
    std::vector<std::int32_t> order = Rpo();
    std::vector<bool> reached;
    for (std::int32_t n = 0; n < P().nNodes; ++n) reached.push_back(N(n).reached);
    cg::GraphChanged(P());
    cg::TopSort(P());
    EXPECT_EQ(order, Rpo());
    for (std::int32_t n = 0; n < P().nNodes; ++n) EXPECT_EQ(reached[static_cast<std::size_t>(n)], N(n).reached) << n;
  };
  // Without the unreached node, 1 leaves; it lives on unreached until it
  // is killed.
  cg::KillNode(P(), 4, false, false);
  ASSERT_TRUE(bypass(1));
  EXPECT_FALSE(N(1).reached);
  cg::KillNode(P(), 1, false, false);
  ASSERT_TRUE(bypass(2));
  fresh();
  // A node added is not reached.
  cg::KillNode(P(), 2, false, false);
  cg::AddNode(P());
  EXPECT_FALSE(bypass(3));
}
