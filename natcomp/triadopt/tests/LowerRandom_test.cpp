// The loop optimiser and the lowering keep the meaning of random programs:
// after SSA form and dead-code removal, Modify.Decompose, OptimizeLoops
// (hoisting, sinking, strength reduction over loops of every shape the
// generator makes, with stores, partial accesses, calls, checks that trap
// and exception frames), Decompose.Do and InsertNodes, the interpreter
// gives the outcome it gave before, and the verifier passes after each.
#include <random>

#include "natcomp/codegen/irDump.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

class LowerRandom : public ProgramTest {
public:
  void SetUp() override {
    ProgramTest::SetUp();
    Modify::Init();
    Decompose::Init();
  }
};

std::vector<interp::Input> Inputs() {
  std::vector<interp::Input> in;
  for (std::int64_t x : {0, 1, 5, -3, 17, 40}) {
    interp::Input i;
    i.params = {x, 3 - x};
    i.outer = {x * 5 + 2};
    in.push_back(i);
  }
  return in;
}

void RunSeeds(LowerRandom& t, bool withTry, int seeds) {
  int kept = 0;
  for (int seed = 0; seed < seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed) + (withTry ? " with try" : ""));
    t.Fresh();
    t.StandardLocals();
    std::mt19937 rng(static_cast<std::uint32_t>(seed * 104729 + (withTry ? 3 : 0)));
    RandomProgram(t, rng, withTry).Build(3 + seed % 7);
    ControlGraph::KillUnreachableNodes(t.P(), false);
    std::vector<interp::Outcome> before;
    bool usable = true;
    for (const interp::Input& in : Inputs()) {
      before.push_back(interp::Run(t.P(), in));
      const std::string& k = before.back().kind;
      if (k == "limit" || k == "unsupported" || k == "undefined") usable = false;
    }
    if (!usable) continue;
    ++kept;
    const std::string program = irDump::Render(t.P(), 'b', "before");
    t.ToSSA();
    ssa::FreeLiveAtTop(t.P());
    KillDead::KillDeadCode(t.P());
    Modify::Decompose(t.P());
    t.Verify("Modify.Decompose");
    KillDead::KillDeadCode(t.P());
    Modify::OptimizeLoops(t.P());
    t.Verify("OptimizeLoops");
    const std::string looped = irDump::Render(t.P(), 'l', "after OptimizeLoops");
    KillDead::KillDeadCode(t.P());
    Decompose::Do(t.P());
    ControlGraph::FindDominators(t.P());
    t.Verify("Decompose.Do");
    Modify::InsertNodes(t.P());
    t.Verify("InsertNodes");
    std::size_t i = 0;
    for (const interp::Input& in : Inputs()) {
      interp::Outcome after = interp::Run(t.P(), in);
      EXPECT_EQ(after, before[i]) << "after: " << after.Text() << "\nbefore: " << before[i].Text();
      ++i;
    }
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << program << "\n" << looped << "\n" << irDump::Render(t.P(), 'o', "after");
      return;
    }
  }
  EXPECT_GT(kept, seeds / 4);
}

TEST_F(LowerRandom, LoopOptimisationAndLoweringKeepTheMeaning) { RunSeeds(*this, false, 400); }

TEST_F(LowerRandom, WithAnExceptionFrame) { RunSeeds(*this, true, 400); }

}  // namespace
}  // namespace triadopt_test
