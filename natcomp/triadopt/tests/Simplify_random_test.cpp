// The simplifier keeps the meaning of random graphs: graphs made from
// random choices (GraphGen) go through the pass sequence with the verifier
// after every round, and the interpreter gives the same outcome before and
// after for every argument.  The fuzz target simplify_fuzz runs the same
// check on graphs made from its inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "natcomp/ir/tests/GraphFixture.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/tests/GraphGen.h"

namespace triadopt_test {
namespace {

class RandomSimplify : public ::testing::Test {
public:
  static void SetUpTestSuite() {
    graph_test::SetUpGraphs();
    Optimize::Init();
  }
};

TEST_F(RandomSimplify, KeepsTheMeaningOfRandomGraphs) {
  // NC_SIMPLIFY_SEED=n starts at seed n (to look at one failing graph).
  const char* first = std::getenv("NC_SIMPLIFY_SEED");
  std::int32_t kept = 0;
  for (std::uint32_t seed = first != nullptr ? static_cast<std::uint32_t>(std::atoi(first)) : 0; seed < 1500; ++seed) {
    std::mt19937 rng(seed * 2654435761u + 17);
    std::vector<std::uint8_t> bytes(40 + seed % 120);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(rng());
    std::string diff;
    bool usable = false;
    try {
      diff = graphgen::Check(bytes.data(), bytes.size(), &usable);
    } catch (const nc::InternalFailure& e) {
      diff = std::string("internal failure: ") + e.what() + " (" + e.source() + ":" + std::to_string(e.line()) + ")";
    } catch (const std::runtime_error& e) {
      diff = e.what();
    }
    if (!diff.empty()) {
      ADD_FAILURE() << "seed " << seed << ": " << diff;
      return;
    }
    kept += usable ? 1 : 0;
  }
  if (first == nullptr) {
    EXPECT_GT(kept, 500);
  }
}

}  // namespace
}  // namespace triadopt_test
