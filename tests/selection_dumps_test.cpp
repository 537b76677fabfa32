// Instruction selection seen through natc's dumps: after colouring (the
// 'l' dump) every method is selected, and its 'S' dump lists one line per
// root, `root <node> <opname> <goal> rules <numbers>`, every number a rule
// of the grammar; an array element read checks its index with one of the
// unsigned bound-check rules.  The dumps exist once natc drives the code
// generator's pass list.
#include <set>
#include <sstream>
#include <string>

#include "natcomp/x86/BurgTables.h"
#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;

TEST(Selection, DumpsOfTheCorpus) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(classes), "no corpus");
  testsupport::TempDir dir("natc_select_");
  const std::string err = (dir / "stderr").string();
  RunResult r =
      Shell(kNatcEnvironment + kNatc + " --dump-ir=lS --verify-ir -o " + (dir / "out").string() + " " + classes + " 2>" + err);
  std::string dumps = testsupport::ReadFile(err);
  ASSERT_EQ(r.status, 0) << dumps.substr(dumps.size() > 2000 ? dumps.size() - 2000 : 0);
  ASSERT_NE(dumps.find("== "), std::string::npos) << "natc printed no dump of the pass list";
  std::set<std::string> coloured, selected;
  bool boundCheck = false;
  std::istringstream in(dumps);
  char point = 0;
  std::string method;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0) {
      std::istringstream head(line.substr(3));
      head >> point >> method;
      if (point == 'l' && line.find("after ColorVariables") != std::string::npos) coloured.insert(method);
      if (point == 'S') {
        EXPECT_NE(line.find("after selection (S)"), std::string::npos) << line;
        selected.insert(method);
      }
      continue;
    }
    if (point != 'S') continue;
    SCOPED_TRACE(method + ": " + line);
    std::istringstream words(line);
    std::string root, op, goal, rules;
    std::int32_t node = -1;
    words >> root >> node >> op >> goal >> rules;
    EXPECT_EQ(root, "root");
    EXPECT_GE(node, 0);
    EXPECT_EQ(rules, "rules");
    int count = 0;
    for (int rule; words >> rule; ++count) {
      EXPECT_TRUE(BurgTables::IsRule(rule)) << rule;
      if (op == "o_chkgeu" && rule >= 142 && rule <= 145) boundCheck = true;
    }
    EXPECT_GT(count, 0);
  }
  EXPECT_GT(selected.size(), 30u);
  EXPECT_EQ(selected, coloured);
  // Sample.many reads out[i].
  EXPECT_TRUE(boundCheck);
}

}  // namespace
}  // namespace e2e
