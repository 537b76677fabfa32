// The tree optimiser seen through natc: the "== optimised" dump block
// beside the "== postpass" one, and the optimiser's messages on the source
// lines javap gives for the bytecode they concern.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;
const std::string kClasses = std::string(NC_OPT_CLASSES) + "/classes";

using NatcRun = NatcResult;
NatcRun RunNatc(const std::string& args) { return RunNatcIn(kNatc, "natc_opt_", args); }

// The block of a dump that follows the line `heading`, up to the next
// "== " line.
std::string Block(const std::string& dump, const std::string& heading) {
  std::size_t at = dump.find(heading + "\n");
  if (at == std::string::npos) return "<no " + heading + ">";
  at += heading.size() + 1;
  std::size_t end = dump.find("\n== ", at);
  return dump.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The source line `javap -c -l` gives for the first instruction `opcode`
// of method `method` (its name and parameter list as javap prints them).
int JavapLine(const std::string& cls, const std::string& method, const std::string& opcode) {
  RunResult r = Shell("javap -c -l -p -cp " + testsupport::Quote(kClasses) + " " + cls);
  EXPECT_EQ(r.status, 0) << r.out;
  std::istringstream in(r.out);
  std::string line;
  bool inside = false;
  int pc = -1;
  std::map<int, int> lines;  // start pc -> line
  static const std::regex instruction(R"(^\s*(\d+): (\w+))");
  static const std::regex entry(R"(^\s*line (\d+): (\d+))");
  while (std::getline(in, line)) {
    if (line.find(method) != std::string::npos && line.find('(') != std::string::npos) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.find("LocalVariableTable") != std::string::npos || line.empty()) {
      if (!lines.empty()) break;
      continue;
    }
    std::smatch m;
    if (pc < 0 && std::regex_search(line, m, instruction) && m[2] == opcode) pc = std::stoi(m[1]);
    else if (std::regex_search(line, m, entry)) lines[std::stoi(m[2])] = std::stoi(m[1]);
  }
  EXPECT_GE(pc, 0) << method << " has no " << opcode;
  auto it = lines.upper_bound(pc);
  if (pc < 0 || it == lines.begin()) return -1;
  return std::prev(it)->second;
}

class Optimised : public ::testing::Test {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(kClasses + "/opt/Folds.class"), "optimiser fixtures not built");
  }
};

// (x + 3) + 4 on an int parameter: the post-pass tree keeps both additions,
// the optimised one adds 7 once; without the dump natc writes the same and
// prints nothing.
TEST_F(Optimised, DumpShowsTheFoldedSum) {
  const std::string cls = kClasses + "/opt/Folds.class";
  NatcRun dumped = RunNatc("--dump-trees -cp " + testsupport::Quote(kClasses) + " " + testsupport::Quote(cls));
  ASSERT_EQ(dumped.status, 0) << dumped.err.substr(0, 3000);
  const std::string post = Block(dumped.err, "== postpass opt/Folds.addUp(I)I");
  const std::string opt = Block(dumped.err, "== optimised opt/Folds.addUp(I)I");
  static const std::regex seven(R"(\(nd_binary/sb_plus :longint[^()]*\(nd_var :longint[^()]* obj=p_\w+[^()]*\) \(nd_value :longint[^()]* =7\b)");
  static const std::regex nested(R"(sb_plus[^\n]*sb_plus)");
  EXPECT_TRUE(std::regex_search(opt, seven)) << opt;
  EXPECT_FALSE(std::regex_search(opt, nested)) << opt;
  EXPECT_FALSE(std::regex_search(post, seven)) << post;
  EXPECT_TRUE(std::regex_search(post, nested)) << post;
  EXPECT_NE(post.find("=3"), std::string::npos) << post;
  // Every method's optimised block follows its post-pass block, in the same order.
  std::vector<std::string> postNames, optNames;
  for (const std::string& l : Lines(dumped.err)) {
    if (l.rfind("== postpass ", 0) == 0) postNames.push_back(l.substr(12));
    if (l.rfind("== optimised ", 0) == 0) optNames.push_back(l.substr(13));
  }
  EXPECT_EQ(optNames, postNames);
  EXPECT_GE(optNames.size(), 4u);
  NatcRun plain = RunNatc("-cp " + testsupport::Quote(kClasses) + " " + testsupport::Quote(cls));
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, dumped.out);
  EXPECT_EQ(plain.out, "<out>/opt/~Folds.obj\n");
  EXPECT_TRUE(plain.files == dumped.files) << "the dump changed the object file";
  EXPECT_EQ(plain.err, "");
}

// With --messages: warning 203 for the division by a constant zero and
// note 306 for the instance test of a fresh object, each on the line
// javap gives for its instruction.
TEST_F(Optimised, MessagesOnJavapLines) {
  const int division = JavapLine("opt.Folds", " divide(", "idiv");
  const int test = JavapLine("opt.Folds", " fresh(", "instanceof");
  ASSERT_GT(division, 0);
  ASSERT_GT(test, 0);
  ASSERT_NE(division, test);
  const std::string cls = kClasses + "/opt/Folds.class";
  NatcRun r = RunNatc("--messages -cp " + testsupport::Quote(kClasses) + " " + testsupport::Quote(cls));
  ASSERT_EQ(r.status, 0) << r.err;
  std::multimap<std::string, int> seen;  // "Warning #203" -> line
  static const std::regex message(R"((Warning #203|Note #306) at ([^\n]*):(\d+))");
  for (std::sregex_iterator it(r.err.begin(), r.err.end(), message), end; it != end; ++it) {
    seen.emplace((*it)[1], std::stoi((*it)[3]));
    EXPECT_NE((*it)[2].str().find("Folds.java"), std::string::npos) << (*it)[0];
  }
  EXPECT_EQ(seen.count("Warning #203"), 1u) << r.err;
  EXPECT_EQ(seen.count("Note #306"), 1u) << r.err;
  if (seen.count("Warning #203") == 1) EXPECT_EQ(seen.find("Warning #203")->second, division) << r.err;
  if (seen.count("Note #306") == 1) EXPECT_EQ(seen.find("Note #306")->second, test) << r.err;
}

}  // namespace
}  // namespace e2e
