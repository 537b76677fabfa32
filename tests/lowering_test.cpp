// The lowering passes seen through natc: over the lowering fixtures, the
// ecj -1.4 end-to-end corpus and the program corpus, with the dump points
// after Modify.Decompose ('d') and after Decompose.Do, before the
// machine-level simplification ('O'), verified, no counted-loop triad is
// left after the first and no high-level triad after the second, under the
// default options and those that change the pass list (NOOPTIMIZE, SPACE,
// "nounrolls", GENMULTIALLOC, "genheaplets-").
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

// The bodies of the dump sections of one letter whose heading holds the
// title (the simplifier's trace lines share some letters of the pass list).
std::vector<std::string> Sections(const std::string& dump, char letter, const std::string& title) {
  std::vector<std::string> out;
  std::istringstream in(dump);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0 && line.size() > 4) {
      inside = line[3] == letter && line.find(title) != std::string::npos;
      if (inside) out.emplace_back();
    } else if (inside) {
      out.back() += line + "\n";
    }
  }
  return out;
}

// The triads of the opcodes in the sections: lines with one of the names
// as a word of their own.
std::int32_t Count(const std::vector<std::string>& sections, const std::vector<std::string>& opcodes) {
  std::int32_t n = 0;
  for (const std::string& s : sections) {
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      bool found = false;
      for (std::string w; words >> w && !found;)
        for (const std::string& op : opcodes) found = found || w == op;
      n += found ? 1 : 0;
    }
  }
  return n;
}

struct Dump {
  int status = 0;
  std::string err;
};

Dump RunNatc(const std::string& options, const std::string& classes) {
  testsupport::TempDir dir("natc_lower_");
  const std::string err = (dir / "stderr").string();
  RunResult r = Shell(kNatcEnvironment + NC_NATC + " -o " + (dir / "out").string() + " --dump-ir=mdO --verify-ir" +
                      (options.empty() ? "" : " --options=" + options) + " " + classes + " 2>" + err);
  return {r.status, testsupport::ReadFile(err)};
}

// The dump points around the lowering passes.
const std::string kBeforeDecompose = "BeforeModifyDecompose";
const std::string kAfterDecompose = "after ModifyDecompose";
const std::string kMachineLevel = "after MachineLevel";

const std::vector<std::string> kHighLevel = {"o_new",      "o_newarr", "o_allocbuf", "o_getfield",
                                             "o_putfield", "o_clinit", "o_ifodd"};

TEST(Lowering, NoCountedLoopAfterDecomposeAndNoHighLevelTriadBeforeMachineLevel) {
  const std::string fixtures = std::string(NC_LOWERING_CLASSES) + "/classes";
  const std::string corpus = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  const std::string programs = std::string(NC_PROGRAMS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(fixtures) && std::filesystem::exists(corpus) && std::filesystem::exists(programs),
          "the lowering fixtures or the corpus were not built (ecj missing at build time)");
  Dump plain = RunNatc("", fixtures);
  ASSERT_EQ(plain.status, 0) << plain.err.substr(0, 2000);
  ASSERT_FALSE(Sections(plain.err, 'm', "").empty()) << "natc printed no dump of the pass list";
  // The fixtures give the passes something to lower.
  const std::vector<std::string> before = Sections(plain.err, 'm', kBeforeDecompose);
  ASSERT_FALSE(before.empty());
  EXPECT_GT(Count(before, {"o_for"}), 0);
  EXPECT_GT(Count(before, {"o_case"}), 0);
  EXPECT_GT(Count(before, {"o_new", "o_newarr"}), 0);
  for (const char* options : {"", "NOOPTIMIZE+", "SPACE+", "nounrolls+", "GENMULTIALLOC+", "genheaplets-"}) {
    for (const std::string& classes : {fixtures, corpus, programs}) {
      SCOPED_TRACE(std::string(options) + " " + classes);
      Dump d = RunNatc(options, classes);
      ASSERT_EQ(d.status, 0) << d.err.substr(0, 2000);
      const std::vector<std::string> decomposed = Sections(d.err, 'd', kAfterDecompose);
      const std::vector<std::string> lowered = Sections(d.err, 'O', kMachineLevel);
      EXPECT_FALSE(decomposed.empty());
      EXPECT_EQ(decomposed.size(), lowered.size());
      EXPECT_EQ(Count(decomposed, {"o_for", "o_forend"}), 0);
      EXPECT_EQ(Count(lowered, kHighLevel), 0);
    }
  }
  // Multiple allocation merges some of the fixtures' allocations.
  Dump multi = RunNatc("GENMULTIALLOC+", fixtures);
  EXPECT_GT(Count(Sections(multi.err, 'd', kAfterDecompose), {"o_allocbuf"}), 0);
}

// The graph simplifier seen at the dump point before lowering: a chain of
// equality tests of one variable has become one case triad, identities of
// integer arithmetic are gone, and a product by 0.0 stays (it is NaN for NaN
// and infinities and -0.0 for negative operands).
TEST(Simplification, ChainsBecomeCasesIdentitiesFoldAndProductsByZeroPointZeroStay) {
  const std::string fixtures = std::string(NC_LOWERING_CLASSES) + "/classes";
  NC_NEED(std::filesystem::exists(fixtures), "the lowering fixtures were not built (ecj missing at build time)");
  Dump d = RunNatc("", fixtures + "/lowering/Simplified.class");
  ASSERT_EQ(d.status, 0) << d.err.substr(0, 2000);
  const std::vector<std::string> chain = Sections(d.err, 'm', "Simplified.chain(I)");
  const std::vector<std::string> identities = Sections(d.err, 'm', "Simplified.identities(II)");
  const std::vector<std::string> timesZero = Sections(d.err, 'm', "Simplified.timesZero(D)");
  ASSERT_EQ(chain.size(), 1u) << d.err.substr(0, 2000);
  ASSERT_EQ(identities.size(), 1u);
  ASSERT_EQ(timesZero.size(), 1u);
  // Tests of 1 to 4 are one case triad; 7, apart from the rest, may stay a test.
  EXPECT_EQ(Count(chain, {"o_case"}), 1) << chain[0];
  EXPECT_LE(Count(chain, {"o_ifeq", "o_ifne"}), 1) << chain[0];
  // ((x + 0) * 1 - 0) | (0 ^ (y & -1)) is x | y.
  EXPECT_EQ(Count(identities, {"o_add", "o_sub", "o_mul", "o_xor", "o_and"}), 0) << identities[0];
  EXPECT_EQ(Count(identities, {"o_or"}), 1) << identities[0];
  EXPECT_EQ(Count(timesZero, {"o_mul"}), 1) << timesZero[0];
}

}  // namespace
}  // namespace e2e
