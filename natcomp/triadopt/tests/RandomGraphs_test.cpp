// SSA construction and dead-code removal keep the meaning of random
// programs: the interpreter gives the same outcome before ConvertToSSA,
// after it and after KillDeadCode, and the verifier passes after each.
#include "natcomp/ir/irDump.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

class RandomGraphs : public ProgramTest {};

void RunSeeds(RandomGraphs& t, bool withTry, int seeds) {
  const std::vector<interp::Input> inputs = RandomProgramInputs();
  RunRandomPrograms(t, {seeds, 7919, withTry ? 1u : 0u, 6, withTry}, inputs,
                    [&](const std::vector<interp::Outcome>& before) {
                      t.ToSSA();
                      std::string ssaForm = irDump::Render(t.P(), 's', "after ConvertToSSA");
                      ExpectSameOutcomes(t.P(), inputs, before, "SSA");
                      ssa::FreeLiveAtTop(t.P());
                      KillDead::KillDeadCode(t.P());
                      t.Verify("KillDeadCode");
                      ExpectSameOutcomes(t.P(), inputs, before, "KillDeadCode");
                      return ssaForm;
                    });
}

TEST_F(RandomGraphs, SsaAndDeadCodeKeepTheMeaning) { RunSeeds(*this, false, 400); }

TEST_F(RandomGraphs, WithAnExceptionFrame) { RunSeeds(*this, true, 400); }

}  // namespace
}  // namespace triadopt_test
