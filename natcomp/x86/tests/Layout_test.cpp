// The emission order of the nodes: properties on random graphs, the
// Part's shapes on fixtures.
#include <algorithm>
#include <random>

#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/util/Fail.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/LinkProc.h"
#include "natcomp/x86/tests/MachineFixture.h"

namespace x86_test {
namespace {

class LayoutTest : public MachineTest {
public:
  void SetUp() override {
    MachineTest::SetUp();
    opAttrs::target.option_word = Options::kTrapStubs;
  }

  // A node has contents unless it holds nothing but its goto.
  bool HasContents(std::int32_t n) {
    const ir::NodeType& node = N(n);
    return !(node.first != nullptr && node.first == node.last && node.last->op == ir::o_goto);
  }
  Color::HasContentsFn Contents() {
    return [this](std::int32_t n) { return HasContents(n); };
  }
  // Gives node n contents (a triad in front of its end).
  void Fill(std::int32_t n) { DefineIn(n, n); }

  std::vector<std::int32_t> Layout() {
    Color::LayoutNodes(P(), Contents());
    std::vector<std::int32_t> out;
    for (std::int32_t i = LinkProc::LayoutOf(P()).firstPos; i <= LinkProc::LayoutOf(P()).lastPos; ++i)
      out.push_back(LinkProc::LayoutOf(P()).order[static_cast<std::size_t>(i)]);
    return out;
  }
  // The layout without the trap node.
  std::vector<std::int32_t> Nodes() {
    std::vector<std::int32_t> all = Layout();
    if (LinkProc::LayoutOf(P()).stubPos >= 0) {
      EXPECT_EQ(LinkProc::LayoutOf(P()).stubPos, LinkProc::LayoutOf(P()).lastPos);
      all.pop_back();
    }
    return all;
  }
  void Value(std::int32_t from, std::int32_t to, std::int32_t value) {
    for (std::int32_t i = 0; i < N(from).nSucc; ++i)
      if (N(from).succs[static_cast<std::size_t>(i)] == to)
        P().arcs[static_cast<std::size_t>(N(from).succArcs[static_cast<std::size_t>(i)])].value = value;
  }
};

using V = std::vector<std::int32_t>;

TEST_F(LayoutTest, AStraightLineKeepsItsOrderAndTheTrapNodeComesLast) {
  Build(4, {{0, 1}, {1, 2}, {2, 3}});
  for (std::int32_t n = 0; n < 4; ++n) Fill(n);
  std::vector<std::int32_t> all = Layout();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(V(all.begin(), all.begin() + 4), (V{0, 1, 2, 3}));
  EXPECT_EQ(LinkProc::LayoutOf(P()).stubPos, LinkProc::LayoutOf(P()).lastPos);
  EXPECT_EQ(N(all.back()).first, nullptr);
  EXPECT_EQ(N(all.back()).nPred, 0);
}

TEST_F(LayoutTest, WithoutTrapStubsTheLastPlaceHoldsAnOrdinaryNode) {
  opAttrs::target.option_word = 0;
  Build(3, {{0, 1}, {1, 2}});
  for (std::int32_t n = 0; n < 3; ++n) Fill(n);
  EXPECT_EQ(Layout(), (V{0, 1, 2}));
  EXPECT_EQ(LinkProc::LayoutOf(P()).stubPos, -1);
  EXPECT_EQ(P().nNodes, 3);
}

TEST_F(LayoutTest, BranchesKeepBothArmsInLineOrSendTheLesserArcOutOfLine) {
  // An if without else: both successors in line.
  Build(3, {{0, 1}, {0, 2}, {1, 2}});
  for (std::int32_t n = 0; n < 3; ++n) Fill(n);
  EXPECT_EQ(Nodes(), (V{0, 1, 2}));
  // If/else with the else arc of a lesser value: the else arm goes last;
  // the same with the lesser value on the then arc.
  for (std::int32_t lesser : {2, 1}) {
    Fresh();
    StandardLocals();
    Build(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
    for (std::int32_t n = 0; n < 4; ++n) Fill(n);
    Value(0, lesser, -1);
    EXPECT_EQ(Nodes(), lesser == 2 ? (V{0, 1, 3, 2}) : (V{0, 2, 3, 1}));
  }
}

TEST_F(LayoutTest, ALoopTestedAtItsHeadIsRotatedSoThatTheTestComesLast) {
  Build(4, {{0, 1}, {1, 2}, {1, 3}, {2, 1}});
  for (std::int32_t n = 0; n < 4; ++n) Fill(n);
  EXPECT_EQ(Nodes(), (V{0, 2, 1, 3}));
}

TEST_F(LayoutTest, OfTwoExitsTheOneWhoseTargetComesFirstGoesLast) {
  // Loop 1 -> 2 -> 1; node 1 leaves to 3, node 2 leaves to 4.
  Build(6, {{0, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 4}, {3, 5}, {4, 5}});
  for (std::int32_t n = 0; n < 6; ++n) Fill(n);
  std::vector<std::int32_t> order = Nodes();
  ControlGraph::TopSort(P());
  std::int32_t first = N(3).order < N(4).order ? 1 : 2;   // the exit to the earlier target
  std::int32_t other = first == 1 ? 4 : 3;               // the other exit's target
  auto at = [&](std::int32_t n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  std::int32_t target = other == 4 ? 3 : 4;
  EXPECT_EQ(at(first), std::max(at(1), at(2)));  // last of the loop's block
  EXPECT_EQ(at(target), at(first) + 1);          // its exit follows the block
  EXPECT_GT(at(other), at(target));              // the other exit's target out of line
}

TEST_F(LayoutTest, ChainsOfEmptyNodesAreSkippedAndFollowedToTheirEnd) {
  Build(5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
  Fill(0);
  Fill(4);
  EXPECT_EQ(Nodes(), (V{0, 4}));
  EXPECT_EQ(Color::FollowChain(P(), N(0).succArcs[0], Contents()), 4);
}

TEST_F(LayoutTest, FollowingACycleOfEmptyNodesStopsWhereItCloses) {
  Build(4, {{0, 1}, {1, 2}, {2, 3}, {3, 1}});
  Fill(0);
  std::int32_t end = Color::FollowChain(P(), N(0).succArcs[0], Contents());
  EXPECT_TRUE(end == 1 || end == 2 || end == 3);
  EXPECT_FALSE(HasContents(end));
}

TEST_F(LayoutTest, WithDebugInformationTheLastReturnGoesLast) {
  opAttrs::target.option_word |= Options::kGenDebug;
  Build(4, {{0, 1}, {0, 2}, {1, 3}});
  for (std::int32_t n = 0; n < 4; ++n) Fill(n);
  ControlGraph::TopSort(P());
  std::int32_t lastReturn = N(2).order > N(3).order ? 2 : 3;
  EXPECT_EQ(Nodes().back(), lastReturn);
}

// Random graphs (arc values all equal): every node with contents is laid
// out once, each innermost loop is one block that ends with its chosen
// exit, and the trap node is last.
TEST_F(LayoutTest, RandomGraphs) {
  int outer = 0, rotated = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Fresh();
    StandardLocals();
    std::mt19937 rng(seed);
    auto pick = [&](std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n - 1)(rng); };
    std::int32_t count = 3 + pick(12);
    std::vector<std::pair<std::int32_t, std::int32_t>> arcs;
    std::vector<std::int32_t> succs(static_cast<std::size_t>(count), 0);
    for (std::int32_t i = 1; i < count; ++i) {
      std::int32_t from = pick(i);
      while (succs[static_cast<std::size_t>(from)] == 2) from = pick(i);
      arcs.push_back({from, i});
      ++succs[static_cast<std::size_t>(from)];
    }
    for (std::int32_t i = 0; i < count; ++i)
      while (succs[static_cast<std::size_t>(i)] < 2 && pick(3) == 0) {
        arcs.push_back({i, 1 + pick(count - 1)});
        ++succs[static_cast<std::size_t>(i)];
      }
    Build(count, arcs);
    for (std::int32_t n = 0; n < count; ++n)
      if (N(n).nSucc != 1 || pick(3) != 0) Fill(n);
    // Natural loops only: drop graphs with a retreating arc to a node that
    // does not dominate its source.
    ControlGraph::FindDominators(P());
    ControlGraph::TopSort(P());
    bool reducible = true;
    for (auto [from, to] : arcs)
      if (N(to).order <= N(from).order && !ControlGraph::Dominates(P(), to, from)) reducible = false;
    if (!reducible) continue;
    std::vector<std::int32_t> order = Layout();
    ASSERT_EQ(LinkProc::LayoutOf(P()).stubPos, LinkProc::LayoutOf(P()).lastPos);
    ASSERT_EQ(N(order.back()).first, nullptr);
    ASSERT_EQ(N(order.back()).nPred, 0);
    order.pop_back();
    ControlGraph::TopSort(P());
    for (std::int32_t i = P().orderStart; i < P().nNodes; ++i) {
      std::int32_t n = P().order[static_cast<std::size_t>(i)];
      auto times = std::count(order.begin(), order.end(), n);
      if (HasContents(n)) EXPECT_EQ(times, 1) << "node " << n;
      else EXPECT_LE(times, 1) << "node " << n;
    }
    for (std::int32_t l = 0; l < P().nLoops; ++l) {
      const ir::LoopType& loop = P().loops[static_cast<std::size_t>(l)];
      if (loop.nodeSet == nullptr) continue;
      // An inner loop's exits other than its last go out of line, also when
      // their targets lie in the loop around it: a loop is one block when
      // every loop inside it has one exiting node.
      bool innermost = true, oneExitInside = true;
      for (std::int32_t m = 0; m < P().nLoops; ++m) {
        const ir::LoopType& inner = P().loops[static_cast<std::size_t>(m)];
        if (m == l || inner.nodeSet == nullptr || !ControlGraph::LoopInLoop(P(), m, l)) continue;
        innermost = false;
        std::int32_t exits = 0;
        for (std::int32_t n = 0; n < P().nNodes; ++n) exits += BitVect::BitVectIn(inner.exits, n) ? 1 : 0;
        oneExitInside &= exits <= 1;
      }
      std::vector<std::ptrdiff_t> at;
      for (std::size_t i = 0; i < order.size(); ++i)
        if (ControlGraph::NodeInLoop(P(), order[i], l)) at.push_back(static_cast<std::ptrdiff_t>(i));
      ASSERT_FALSE(at.empty());
      if (oneExitInside) {
        EXPECT_EQ(at.back() - at.front() + 1, static_cast<std::ptrdiff_t>(at.size())) << "loop " << l << " in pieces";
      }
      if (!innermost) {
        outer += oneExitInside ? 1 : 0;
        continue;
      }
      // The chosen exit: among the two-way exits, the one whose outside
      // target comes first in reverse postorder.
      std::int32_t best = -1, bestRank = 0;
      for (std::ptrdiff_t i : at) {
        std::int32_t x = order[static_cast<std::size_t>(i)];
        if (N(x).nSucc != 2 || !BitVect::BitVectIn(loop.exits, x)) continue;
        std::int32_t leaving = ControlGraph::NodeInLoop(P(), N(x).succs[0], l) ? 1 : 0;
        std::int32_t target = Color::FollowChain(P(), N(x).succArcs[static_cast<std::size_t>(leaving)], Contents());
        if (best < 0 || N(target).order < bestRank) {
          best = x;
          bestRank = N(target).order;
        }
      }
      if (best >= 0) {
        ++rotated;
        std::int32_t last = order[static_cast<std::size_t>(at.back())];
        std::int32_t leaving = ControlGraph::NodeInLoop(P(), N(last).succs[0], l) ? 1 : 0;
        ASSERT_EQ(N(last).nSucc, 2) << "loop " << l;
        EXPECT_EQ(N(Color::FollowChain(P(), N(last).succArcs[static_cast<std::size_t>(leaving)], Contents())).order,
                  bestRank)
            << "loop " << l;
      }
    }
    if (HasFailure()) {
      std::string text;
      for (std::int32_t n : order) text += std::to_string(n) + " ";
      ADD_FAILURE() << "layout " << text << "\n" << irDump::Render(P(), 'l', "laid out");
      return;
    }
  }
  EXPECT_GT(rotated, 100);
  EXPECT_GT(outer, 10);
}

}  // namespace
}  // namespace x86_test
