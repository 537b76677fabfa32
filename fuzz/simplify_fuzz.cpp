// Fuzz target: small triad graphs made from the input bytes (graphgen)
// through the simplifier's pass sequence, with the verifier after every
// round and the interpreter comparing what the graph computes before and
// after for a few arguments.  A changed outcome, a verifier report or an
// internal failure of a pass ends the run with the graph's dumps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_support.h"
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/tests/GraphGen.h"
#include "natcomp/util/Fail.h"

namespace {

class QuietErrors : public xiEnv::ErrorsDesc {
public:
  void FaultMsg(const xiEnv::TPOS&, std::int32_t, const nc::Args&) override {}
  void ErrorMsg(const xiEnv::TPOS&, std::int32_t, const nc::Args&) override {}
  void WarningMsg(const xiEnv::TPOS&, std::int32_t, const nc::Args&) override {}
};

bool Setup() {
  fuzz::SetUpModel(new QuietErrors);
  irDump::Init();
  Calc::InitConstants();
  Optimize::Init();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = Setup();
  (void)ready;
  if (size > 512) return 0;
  std::string diff;
  try {
    diff = graphgen::Check(data, size);
  } catch (const nc::InternalFailure& e) {
    diff = std::string("internal failure: ") + e.what();
  } catch (const std::runtime_error& e) {
    diff = e.what();
  }
  if (!diff.empty()) {
    std::fprintf(stderr, "%s\n", diff.c_str());
    std::abort();
  }
  return 0;
}
