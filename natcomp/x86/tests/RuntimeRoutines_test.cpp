// The stand-ins of the run-time routines 1-16 compute what the JVM computes
// over the oracle's table (tests/java/RuntimeOracle.java, run at build
// time): integer results exactly, ceil and floor exactly, the other real
// functions within one unit in the last place (Java allows Math.pow, exp,
// asin and acos that much), NaN where Java gives NaN.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "natcomp/x86/tests/RuntimeRoutines.h"

namespace x86_test {
namespace {

std::uint64_t Ulps(double a, double b) {
  auto ordered = [](double d) {
    auto i = static_cast<std::int64_t>(Double2Bits(d));
    return i < 0 ? std::numeric_limits<std::int64_t>::min() - i : i;
  };
  std::int64_t x = ordered(a), y = ordered(b);
  return x > y ? static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(y)
               : static_cast<std::uint64_t>(y) - static_cast<std::uint64_t>(x);
}

TEST(RuntimeRoutines, StandInsComputeWhatTheJvmComputes) {
  std::ifstream in(NC_X86_RUNTIME_ORACLE);
  ASSERT_TRUE(in.good()) << "missing oracle output " << NC_X86_RUNTIME_ORACLE;
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    SCOPED_TRACE(line);
    std::istringstream words(line);
    int n = 0;
    words >> n;
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    std::string expected = fields.back();
    fields.pop_back();
    bool real = n >= 11;
    std::vector<std::uint64_t> args;
    for (const std::string& f : fields)
      args.push_back(real ? std::strtoull(f.c_str(), nullptr, 16) : static_cast<std::uint64_t>(std::stoll(f)));
    interp::CallResult r = RuntimeRoutine(n, args);
    ASSERT_TRUE(r.handled);
    ++cases;
    if (expected == "trap") {
      EXPECT_TRUE(r.trap);
      continue;
    }
    ASSERT_FALSE(r.trap);
    if (!real) {
      EXPECT_EQ(static_cast<std::int64_t>(r.value), std::stoll(expected));
      continue;
    }
    double want = Bits2Double(std::strtoull(expected.c_str(), nullptr, 16));
    double got = Bits2Double(r.value);
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else if (n == 15 || n == 16) {
      EXPECT_EQ(r.value, Double2Bits(want)) << got << " " << want;
    } else {
      EXPECT_LE(Ulps(got, want), 1u) << got << " " << want;
    }
  }
  EXPECT_GT(cases, 5000);
}

}  // namespace
}  // namespace x86_test
