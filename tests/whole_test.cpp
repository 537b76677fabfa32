// The whole-program stage through natc: an ecj -1.4 program analysed with
// --command=Reviz.Do (GENDLL off, MAIN naming its main class), its oo_info
// report set against the classes the JVM loads when it runs the program,
// the options that change the stage's passes, and the errors that stop it.
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;
const std::string kClasses = std::string(NC_WHOLE_CLASSES) + "/whole";

const std::string kStage = "--options=GENDLL-oo_info+ --equations='MAIN=whole/Main;' --command=Reviz.Do ";

// The report's class lines: class name -> verdict ("live class", ...).
std::map<std::string, std::string> Verdicts(const std::string& out) {
  std::map<std::string, std::string> verdicts;
  for (const std::string& line : Lines(out)) {
    std::size_t dash = line.find(" - ");
    if (dash == std::string::npos || line.empty() || line.back() != ';' || line.rfind("whole/", 0) != 0) continue;
    verdicts[line.substr(0, dash)] = line.substr(dash + 3, line.size() - dash - 4);
  }
  return verdicts;
}

// The application classes the JVM loaded (from -Xlog:class+load).
std::set<std::string> LoadedByJvm() {
  std::set<std::string> loaded;
  for (const std::string& line : Lines(testsupport::ReadFile(std::string(NC_WHOLE_CLASSES) + "/loaded.txt"))) {
    std::size_t at = line.find(" whole.");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 1, line.find(' ', at + 1) - at - 1);
    for (char& c : name)
      if (c == '.') c = '/';
    loaded.insert(name);
  }
  return loaded;
}

TEST(WholeProgram, EveryClassTheJvmLoadsStaysAndInstantiatedClassesAreLive) {
  NC_NEED(std::filesystem::exists(kClasses), "no whole-program fixtures");
  NatcResult r = RunNatcIn(kNatc, "whole", kStage + kClasses);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::map<std::string, std::string> verdicts = Verdicts(r.out);
  std::set<std::string> loaded = LoadedByJvm();
  ASSERT_GE(loaded.size(), 10u);
  // At least TD usage (listed), none killed, and an object file each.
  for (const std::string& name : loaded) {
    EXPECT_TRUE(verdicts.count(name)) << name << " is not in the report:\n" << r.out;
    EXPECT_EQ(r.out.find("Kill class - " + name + ";"), std::string::npos) << name;
    EXPECT_TRUE(r.files.count("whole/~" + name.substr(6) + ".obj")) << name;
  }
  // Quiet's flag is never written: its reads became constants, and its
  // initialiser only wrote a field nothing reads.
  EXPECT_EQ(verdicts["whole/Quiet"], "TD usage");
  // Main's initialiser only wrote a string nothing reads: the initialiser
  // is gone and the string is emptied in the pool (strings are UTF-16).
  EXPECT_NE(r.out.find("Killed clinit of  'whole/Main';\n"), std::string::npos) << r.out;
  auto utf16 = [](const std::string& s) {
    std::string wide;
    for (char c : s) wide += std::string{c, '\0'};
    return wide;
  };
  const std::string& mainObj = r.files["whole/~Main.obj"];
  EXPECT_NE(mainObj.find(utf16("loud")), std::string::npos);
  EXPECT_EQ(mainObj.find(utf16("never read")), std::string::npos);
  // Classes the program instantiates; Leaf is instantiated, Middle and
  // Base only through it; overrides reached only from library code
  // (toString, compareTo, run) keep their classes live.
  for (const char* name : {"whole/Circle", "whole/Square", "whole/Item", "whole/Worker", "whole/Leaf", "whole/Rare"})
    EXPECT_EQ(verdicts[name].rfind("live class", 0), 0u) << name << ": " << verdicts[name];
  for (const char* name : {"whole/Middle", "whole/Base", "whole/Shape"})
    EXPECT_EQ(verdicts[name], "half live class") << name;
  EXPECT_EQ(verdicts["whole/Main"], "static usage class");
  EXPECT_EQ(verdicts["whole/Holder"], "static usage class");
  // With include_perfect_logging off the logging classes are killed.
  EXPECT_NE(r.out.find("Kill class - java/util/logging/Logger;\n"), std::string::npos) << r.out;
  // Never named: not in the report, no object file.
  EXPECT_FALSE(verdicts.count("whole/Unused")) << r.out;
  for (const auto& [path, text] : r.files) EXPECT_EQ(path.find("Unused"), std::string::npos) << path;
  // The report's counts, in the common block's spacing.
  for (const char* label : {"\ndead classes   - ", "\nstatic classes - ", "\nlive classes   - ", "\nfinal live classes - "})
    EXPECT_NE(r.out.find(label), std::string::npos) << label << "\n" << r.out;
  EXPECT_NE(r.out.find("---------------classes Info --------------\n"), std::string::npos);
  EXPECT_EQ(r.out.find("part info"), std::string::npos);
}

// The host's code is outside the closed world: System.out (written only
// inside the library) is read as it stands, and the overrides only library
// code calls (toString through string concatenation, compareTo through
// Arrays.sort, run through a Thread) stay; what nothing calls is gone.
TEST(WholeProgram, TreesAfterTheStage) {
  NC_NEED(std::filesystem::exists(kClasses), "no whole-program fixtures");
  NatcResult r = RunNatcIn(kNatc, "whole-trees", "--dump-trees " + kStage + kClasses);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string all = r.out + r.err;
  ASSERT_NE(all.find("== optimised "), std::string::npos) << all;
  std::string optimised = all.substr(all.find("== optimised "));
  for (const char* method : {"whole/Item.toString()", "whole/Item.compareTo(", "whole/Worker.run()",
                             "whole/Middle.describe()", "whole/Holder.<clinit>()"})
    EXPECT_NE(optimised.find(std::string("== optimised ") + method), std::string::npos) << method;
  for (const char* method : {"whole/Shape.unusedBase()", "whole/Unused.", "whole/Main.<clinit>()"})
    EXPECT_EQ(optimised.find(std::string("== optimised ") + method), std::string::npos) << method;
  EXPECT_NE(optimised.find("(nd_var :pointer:PrintStream obj=out"), std::string::npos);
  // The never-written flag of Quiet is read as false: "loud" is printed.
  EXPECT_EQ(optimised.find("obj=flag"), std::string::npos);
  // A call on a receiver that can have no live class (Ghost is never
  // instantiated) becomes a null check and the fatal error.
  EXPECT_NE(optimised.find("nd_sproc/sp_perfectfatalerr :void tags=0x4 () (nd_sproc/sp_chknull"), std::string::npos);
  // The write-only field of Square is written no more.
  EXPECT_EQ(optimised.find("obj=writeOnly"), std::string::npos);
}

// In a library (GENDLL on) nothing is a root but what the usage list names:
// with main named there, the verdicts are the program's.
TEST(WholeProgram, UsageListNamesTheRoots) {
  NC_NEED(std::filesystem::exists(kClasses), "no whole-program fixtures");
  testsupport::TempDir dir("whole-usage");
  const std::string list = (dir / "usage.txt").string();
  std::ofstream(list) << "# the entry point\nwhole/Main.main([Ljava/lang/String;) 0x100\n";
  NatcResult program = RunNatcIn(kNatc, "whole", kStage + kClasses);
  NatcResult library = RunNatcIn(kNatc, "whole-library",
                                 "--options=oo_info+ --equations='USAGE_LIST=" + list + ";' --command=Reviz.Do " + kClasses);
  ASSERT_EQ(library.status, 0) << library.out << library.err;
  EXPECT_EQ(Verdicts(library.out), Verdicts(program.out));
  NatcResult none = RunNatcIn(kNatc, "whole-none", "--options=oo_info+ --command=Reviz.Do " + kClasses);
  ASSERT_EQ(none.status, 0) << none.out << none.err;
  EXPECT_TRUE(Verdicts(none.out).empty()) << none.out;
  EXPECT_TRUE(none.files.empty());
  NatcResult missing = RunNatcIn(kNatc, "whole-missing",
                                 "--equations='USAGE_LIST=" + (dir / "absent").string() + ";' --command=Reviz.Do " + kClasses);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE((missing.out + missing.err).find("cannot read the usage list"), std::string::npos) << missing.err;
}

TEST(WholeProgram, PartBlockAndOptions) {
  NC_NEED(std::filesystem::exists(kClasses), "no whole-program fixtures");
  struct Row {
    const char* options;
    const char* equations;
  };
  const Row rows[] = {
      {"GENDLL-oo_info+no_pass2+", "MAIN=whole/Main;OOPART=whole/S;"},
      {"GENDLL-oo_info+pass3+", "MAIN=whole/Main;"},
      {"GENDLL-oo_info+pass3+no_pass2+", "MAIN=whole/Main;"},
  };
  std::vector<std::map<std::string, std::string>> runs;
  for (const Row& row : rows) {
    NatcResult r = RunNatcIn(kNatc, "whole-options",
                             std::string("--options=") + row.options + " --equations='" + row.equations +
                                 "' --command=Reviz.StartFactor --command=Reviz.Do --command=Reviz.StartFactor " +
                                 kClasses);
    ASSERT_EQ(r.status, 0) << row.options << "\n" << r.out << r.err;
    runs.push_back(Verdicts(r.out));
    for (const char* name : {"whole/Circle", "whole/Square", "whole/Item", "whole/Worker", "whole/Leaf"})
      EXPECT_EQ(runs.back()[name].rfind("live class", 0), 0u) << row.options << " " << name;
    bool part = std::string(row.equations).find("OOPART") != std::string::npos;
    EXPECT_EQ(r.out.find("\n----------------------- part info : whole/S\n") != std::string::npos, part) << r.out;
    if (part) {
      // whole/Shape and whole/Square start with the prefix.
      EXPECT_NE(r.out.find("classes in part - 2\ndead classes    - 0\n"), std::string::npos) << r.out;
    }
  }
  // no_pass2 makes one pass, with or without pass3.
  EXPECT_EQ(runs[0], runs[2]);
}

TEST(WholeProgram, TwoMainClassesOrASecondRunStopTheCompilation) {
  const std::string classes = std::string(NC_WHOLE_CLASSES) + "/twomains";
  NC_NEED(std::filesystem::exists(classes), "no whole-program fixtures");
  NatcResult r = RunNatcIn(kNatc, "whole-mains", "--options=GENDLL- --command=Reviz.Do " + classes);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE((r.out + r.err).find("601"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(r.files.empty());
  // The stage runs once in a compilation: a second Reviz.Do fails it.
  NatcResult twice = RunNatcIn(kNatc, "whole-twice", kStage + "--command=Reviz.Do " + kClasses);
  EXPECT_EQ(twice.status, 1) << twice.out << twice.err;
  EXPECT_NE(twice.err.find("Reviz"), std::string::npos) << twice.err;
  EXPECT_TRUE(twice.files.empty());
}

}  // namespace
}  // namespace e2e
