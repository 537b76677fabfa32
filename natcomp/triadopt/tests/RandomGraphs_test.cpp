// SSA construction and dead-code removal keep the meaning of random
// programs: the interpreter gives the same outcome before ConvertToSSA,
// after it and after KillDeadCode, and the verifier passes after each.
#include <random>

#include "natcomp/codegen/irDump.h"

#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

class RandomGraphs : public ProgramTest {};

std::vector<interp::Input> Inputs() { return RandomProgramInputs(); }

void RunSeeds(RandomGraphs& t, bool withTry, int seeds) {
  int kept = 0;
  for (int seed = 0; seed < seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed) + (withTry ? " with try" : ""));
    t.Fresh();
    t.StandardLocals();
    std::mt19937 rng(static_cast<std::uint32_t>(seed * 7919 + (withTry ? 1 : 0)));
    RandomProgram(t, rng, withTry).Build(3 + seed % 6);
    ControlGraph::KillUnreachableNodes(t.P(), false);
    t.Verify("building");
    std::vector<interp::Outcome> before;
    bool usable = true;
    for (const interp::Input& in : Inputs()) {
      before.push_back(interp::Run(t.P(), in));
      const std::string& k = before.back().kind;
      if (k == "limit" || k == "unsupported" || k == "undefined") usable = false;
    }
    if (!usable) continue;
    ++kept;
    std::string program = irDump::Render(t.P(), 'b', "before");
    t.ToSSA();
    std::string ssaForm = irDump::Render(t.P(), 's', "after ConvertToSSA");
    std::size_t i = 0;
    for (const interp::Input& in : Inputs()) {
      interp::Outcome after = interp::Run(t.P(), in);
      EXPECT_EQ(after, before[i]) << "after SSA: " << after.Text() << "\nbefore:    " << before[i].Text();
      ++i;
    }
    ssa::FreeLiveAtTop(t.P());
    KillDead::KillDeadCode(t.P());
    t.Verify("KillDeadCode");
    i = 0;
    for (const interp::Input& in : Inputs()) {
      interp::Outcome after = interp::Run(t.P(), in);
      EXPECT_EQ(after, before[i]) << "after KillDeadCode: " << after.Text() << "\nbefore:             "
                                  << before[i].Text();
      ++i;
    }
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << program << "\n" << ssaForm << "\n" << irDump::Render(t.P(), 'o', "after");
      return;
    }
  }
  EXPECT_GT(kept, seeds / 4);
}

TEST_F(RandomGraphs, SsaAndDeadCodeKeepTheMeaning) { RunSeeds(*this, false, 400); }

TEST_F(RandomGraphs, WithAnExceptionFrame) { RunSeeds(*this, true, 400); }

}  // namespace
}  // namespace triadopt_test
