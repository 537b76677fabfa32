// The machine preparation seen through natc's dumps: after pre-generation
// (dump point f) no load or store of a local, o_bic or barrier is left and
// calls take their arguments from o_push triads; colouring runs for every
// method (the 'l' dump after it) under the verifier, which checks every
// colouring independently; with NOOPTIMIZE and NOREGVARS too.  The dumps
// exist once natc drives the code generator's pass list.
#include <set>
#include <sstream>
#include <string>

#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;

TEST(MachinePreparation, DumpsOfTheCorpus) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(classes), "no corpus");
  for (const char* options : {"", "NOOPTIMIZE+;NOREGVARS+"}) {
    SCOPED_TRACE(std::string("options ") + options);
    testsupport::TempDir dir("natc_machprep_");
    const std::string err = (dir / "stderr").string();
    RunResult r = Shell(kNatcEnvironment + kNatc + " --options='" + options + "' --dump-ir=fl --verify-ir -o " + (dir / "out").string() +
                        " " + classes + " 2>" + err);
    std::string dumps = testsupport::ReadFile(err);
    ASSERT_EQ(r.status, 0) << dumps.substr(dumps.size() > 2000 ? dumps.size() - 2000 : 0);
    ASSERT_NE(dumps.find("== "), std::string::npos) << "natc printed no dump of the pass list";
    std::set<std::string> prepared, coloured;
    std::istringstream in(dumps);
    char point = 0;
    std::string method;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("== ", 0) == 0) {
        std::istringstream head(line.substr(3));
        head >> point >> method;
        if (point == 'f') prepared.insert(method);
        if (point == 'l' && line.find("after ColorVariables") != std::string::npos) coloured.insert(method);
        continue;
      }
      if (point != 'f') continue;
      SCOPED_TRACE(method + ": " + line);
      for (const char* gone : {" o_load ", " o_store ", " o_bic ", " o_barrier "}) EXPECT_EQ(line.find(gone), std::string::npos);
      // A call keeps only its callee: no operand follows it.
      if (std::size_t call = line.find(" o_call "); call != std::string::npos) {
        std::istringstream words(line.substr(call + 8));
        std::string type, callee;
        words >> type >> callee;
        EXPECT_NE(callee.back(), ',') << "a call with operands";
      }
    }
    EXPECT_GT(prepared.size(), 30u);
    EXPECT_EQ(prepared, coloured);
  }
}

}  // namespace
}  // namespace e2e
