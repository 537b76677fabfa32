// Random build and edit sequences: procedures built as the translators
// build them (current node, gotos, branches, returns), then edited as the
// later passes edit them.  After every step the invariant checker and the
// verifier must stay silent.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/tests/GraphFixture.h"

namespace {

using graph_test::GraphTest;
namespace cg = ControlGraph;

class EditSequences : public GraphTest {
public:
  std::mt19937 rng;
  std::vector<std::int32_t> values;  // defined in node 0, usable everywhere

  std::int32_t Pick(std::int32_t n) { return static_cast<std::int32_t>(rng() % static_cast<std::uint32_t>(n)); }

  std::vector<std::int32_t> AliveNodes() {
    std::vector<std::int32_t> out;
    for (std::int32_t n = 0; n < P().nNodes; ++n)
      if (N(n).alive) out.push_back(n);
    return out;
  }
  std::vector<std::int32_t> LiveArcs() {
    std::vector<std::int32_t> out;
    for (std::int32_t a = 0; a < P().nArcs; ++a)
      if (P().arcs[static_cast<std::size_t>(a)].to != 0) out.push_back(a);
    return out;
  }

  // A procedure made through the current node.
  void BuildRandom() {
    cg::StartNewNode(P());
    values.clear();
    for (int i = 0; i < 3; ++i) values.push_back(DefineIn(0, i));
    std::vector<std::int32_t> labels, fresh;  // fresh: labels not yet opened
    auto label = [&] {
      if (labels.empty() || Pick(3) == 0) {
        labels.push_back(cg::AddNode(P()));
        fresh.push_back(labels.back());
      }
      return labels[static_cast<std::size_t>(Pick(static_cast<std::int32_t>(labels.size())))];
    };
    for (int step = 0, steps = 10 + Pick(60); step < steps; ++step) {
      bool open = P().currentNode != ir::kNoNode;
      switch (Pick(6)) {
        case 0: {
          ir::Triade* t = ir::NewTriadeInit(P(), 2, ir::o_add, ir::tc_int, 4);
          ir::ParVarUse(P(), t->params[0], values[static_cast<std::size_t>(Pick(3))]);
          ir::ParConst(t->params[1], Int(step));
          ir::SetResultNewVar(P(), t);
          t->pos = xiEnv::TPOS(step + 1, 0, 0);
          cg::PutTriade(P(), t);
          break;
        }
        case 1: cg::StartNewNode(P()); break;
        case 2: {
          label();
          if (fresh.empty()) break;
          std::int32_t n = fresh.back();
          fresh.pop_back();
          cg::SwitchNode(P(), n);
          break;
        }
        case 3:
          if (open) cg::GenGoto(P(), label());
          break;
        case 4:
          if (open) {
            ir::Triade* t = ir::NewTriadeInit(P(), 2, ir::o_ifeq, ir::tc_int, 4);
            ir::ParVarUse(P(), t->params[0], values[static_cast<std::size_t>(Pick(3))]);
            ir::ParConst(t->params[1], Int(0));
            std::int32_t c = P().currentNode;
            cg::PutTriade(P(), t);
            cg::NewArc(P(), c, label(), 1, 0);
            cg::NewArc(P(), c, label(), 1, 0);
            cg::FinishNode(P());
          }
          break;
        default:
          if (open) {
            cg::PutTriade(P(), ir::NewTriadeInit(P(), 0, ir::o_ret, ir::tc_void, 0));
            cg::FinishNode(P());
          }
          break;
      }
    }
    // Labels never opened and the node left open end in a return.
    for (std::int32_t n : AliveNodes())
      if (!cg::EndsInJump(P(), n, false)) {
        ASSERT_EQ(N(n).nSucc, 0) << n;
        cg::PutTriadeLast(P(), ir::NewTriadeInit(P(), 0, ir::o_ret, ir::tc_void, 0), n);
      }
    cg::FinishNode(P());
    cg::KillUnreachableNodes(P(), false);
    // Merges where paths meet, and a use of each.
    for (std::int32_t n : AliveNodes()) {
      if (N(n).nPred < 2) continue;
      ir::Triade* fi = ir::NewTriadeInit(P(), N(n).nPred, ir::o_fi, ir::tc_int, 4);
      ir::SetResultNewVar(P(), fi);
      for (std::int32_t i = 0; i < N(n).nPred; ++i) ir::ParVarUse(P(), fi->params[i], values[static_cast<std::size_t>(Pick(3))]);
      cg::PutTriadeFirst(P(), fi, n);
      UseIn(n, {fi->res});
    }
  }

  void Check(const std::string& what) {
    SCOPED_TRACE(what);
    try {
      cg::CheckInvariants(P());
      EXPECT_EQ(cg::CheckCorrectness(P()), 0);
    } catch (const nc::InternalFailure& f) {
      ADD_FAILURE() << f.what();
    }
  }

  // One edit as a later pass makes it; false when none applied.
  bool Edit(int kind) {
    switch (kind) {
      case 0: {  // a node on an arc
        std::vector<std::int32_t> arcs = LiveArcs();
        if (arcs.empty()) return false;
        cg::SplitArc(P(), arcs[static_cast<std::size_t>(Pick(static_cast<std::int32_t>(arcs.size())))]);
        return true;
      }
      case 1: {  // split a node behind an ordinary triad
        std::vector<ir::Triade*> places;
        for (std::int32_t n : AliveNodes())
          for (ir::Triade* t = N(n).first; t != nullptr && t->next != nullptr; t = t->next)
            if (t->op != ir::o_fi) places.push_back(t);
        if (places.empty()) return false;
        cg::SplitNode(P(), places[static_cast<std::size_t>(Pick(static_cast<std::int32_t>(places.size())))], true);
        return true;
      }
      case 2: {  // delete an arc, fix the branch, drop what is cut off
        std::vector<std::int32_t> arcs = LiveArcs();
        if (arcs.empty()) return false;
        std::int32_t a = arcs[static_cast<std::size_t>(Pick(static_cast<std::int32_t>(arcs.size())))];
        std::int32_t from = P().arcs[static_cast<std::size_t>(a)].from;
        cg::KillArc(P(), a);
        FixEnd(from);
        cg::KillUnreachableNodes(P(), false);
        return true;
      }
      case 3: {  // merge a node into its only predecessor
        for (std::int32_t n : AliveNodes()) {
          const ir::NodeType& node = N(n);
          if (node.nSucc != 1 || node.last->op != ir::o_goto || node.first == node.last) continue;
          std::int32_t b = node.succs[0];
          if (b == n || N(b).nPred != 1) continue;
          cg::KillTriade(P(), N(n).last);
          cg::KillArc(P(), N(n).succArcs[0]);
          EXPECT_TRUE(cg::MergeNodes(P(), n, b, false));
          return true;
        }
        return false;
      }
      case 4: {  // bypass a node that only jumps on
        for (std::int32_t n : AliveNodes()) {
          const ir::NodeType& node = N(n);
          if (n == 0 || node.nSucc != 1 || node.first != node.last || node.nPred == 0) continue;
          std::int32_t m = node.succs[0];
          if (m == n || (N(m).first != nullptr && N(m).first->op == ir::o_fi)) continue;
          cg::MovePreds(P(), n, m);
          cg::KillNode(P(), n, true, false);
          return true;
        }
        return false;
      }
      case 5:
      case 6: cg::FindLoops(P()); return true;
      case 7: ir::Squeeze(P()); return true;
      default: {  // a merge loses a predecessor
        for (std::int32_t n : AliveNodes()) {
          if (N(n).first == nullptr || N(n).first->op != ir::o_fi) continue;
          std::int32_t a = N(n).predArcs[static_cast<std::size_t>(Pick(N(n).nPred))];
          std::int32_t from = P().arcs[static_cast<std::size_t>(a)].from;
          cg::KillArc(P(), a);
          FixEnd(from);
          cg::KillUnreachableNodes(P(), false);
          return true;
        }
        return false;
      }
    }
  }
};

TEST_F(EditSequences, KeepTheGraphConsistent) {
  static const char* const kNames[] = {"SplitArc",  "SplitNode", "KillArc", "MergeNodes", "MovePreds",
                                       "FindLoops", "FindLoops", "Squeeze", "RemoveFiParam"};
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Fresh();
    rng.seed(seed);
    BuildRandom();
    Check("built");
    for (int step = 0; step < 40 && !HasFailure(); ++step) {
      int kind = Pick(9);
      if (Edit(kind)) Check(kNames[kind]);
    }
    if (HasFailure()) return;
  }
}

}  // namespace
