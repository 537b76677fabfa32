// Compiled programs run: the stand-in run time on its own (unit tests under
// qemu-i386, its text forms of numbers against java's, its routines against
// the code generator's table of them), the link step, natc's --no-jdk, and
// every program of tests/native/programs compiled by natc, linked with the
// run time and run under qemu-i386 (tools/run-native.sh) against the
// output and exit status java gave at build time.
//
// Programs the pipeline cannot run yet are listed in
// tests/native/expected-failures.txt with the step they fail at: such a
// program must fail at that step or a later one (the pipeline landing
// makes them fail later, then pass), and a listed program that passes
// fails the test, so that the list only shrinks.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Quote;
using testsupport::RunResult;

const std::string kNativeDir = NC_NATIVE_DIR;        // the build's native/
const std::string kSourceDir = NC_NATIVE_SOURCE;     // tests/native
const std::string kRunNative = std::string(NC_SOURCE_DIR) + "/tools/run-native.sh";
const std::string kLinkGen = std::string(NC_SOURCE_DIR) + "/tools/native-link.py";

bool HaveQemu() { return testsupport::HaveTool("qemu-i386"); }

// A command's standard output, its standard error and its status.
struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome RunSplit(const std::string& command, const fs::path& scratch) {
  fs::path err = scratch / "stderr.txt";
  RunResult r = testsupport::Run("(" + command + ") 2>" + Quote(err.string()));
  return {r.status, r.out, testsupport::ReadFile(err)};
}

std::string Tail(const std::string& text, std::size_t n = 3000) {
  return text.size() <= n ? text : "..." + text.substr(text.size() - n);
}

// ---------------------------------------------------------------------------
// The run time on its own

TEST(RunTime, UnitTests) {
  NC_NEED(HaveQemu(), "qemu-i386");
  std::string exe = kNativeDir + "/runtime/rt_unit";
  NC_NEED(fs::exists(exe), "the run time's unit tests: " << exe);
  RunResult r = testsupport::Run("qemu-i386 " + Quote(exe) + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(", 0 failed\n"), std::string::npos) << r.out;
}

TEST(RunTime, TextFormsOfNumbersAgreeWithJava) {
  NC_NEED(HaveQemu(), "qemu-i386");
  std::string exe = kNativeDir + "/runtime/rt_unit", oracle = kNativeDir + "/runtime/formats.txt";
  NC_NEED(fs::exists(exe) && fs::exists(oracle), "the run time's unit tests and java's text forms: " << oracle);
  RunResult r = testsupport::Run("qemu-i386 " + Quote(exe) + " formats " +
                                 Quote(kSourceDir + "/runtime/tests/numbers.txt"));
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> mine = testsupport::Lines(r.out), java = testsupport::Lines(testsupport::ReadFile(oracle));
  ASSERT_EQ(mine.size(), java.size()) << r.out;
  for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i], java[i]) << "line " << i + 1;
}

// Every routine of the code generator's table (natcomp/codegen/
// opStd_routines.def) is in the run time, and each returns as its
// convention says: convention 8 with "ret $n", n the bytes of its
// parameters (the callee pops them), convention 2 with a plain "ret" (the
// caller pops).  A routine that never returns has no ret at all.
struct Routine {
  int number = 0;
  std::string name;
  int convention = 0;
  int paramBytes = 0;
};

// The fields of a line "ROUTINE(n, "name", class, size, reg, conv, marks,
// P(class, size, offset, mode)...)".
std::vector<Routine> RoutineTable() {
  std::vector<Routine> out;
  std::ifstream in(NC_ROUTINE_TABLE);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ROUTINE(", 0) != 0) continue;
    std::string fields = line.substr(8);
    for (char& c : fields)
      if (c == ',' || c == '(' || c == ')' || c == '"') c = ' ';
    std::istringstream w(fields);
    Routine r;
    std::string cls, size, reg, marks, word;
    w >> r.number >> r.name >> cls >> size >> reg >> r.convention >> marks;
    // Parameters: "P class size offset mode".
    while (w >> word)
      if (word == "P") {
        int psize = 0, offset = 0, mode = 0;
        w >> cls >> psize >> offset >> mode;
        r.paramBytes = std::max(r.paramBytes, offset + std::max(psize, 4));
      }
    out.push_back(r);
  }
  return out;
}

// The returns of each function of an archive's disassembly: "" for a plain
// "ret", the immediate ("$0x8") for "ret $0x8".
std::map<std::string, std::set<std::string>> Returns(const std::string& disassembly) {
  std::map<std::string, std::set<std::string>> rets;
  std::string function;
  for (const std::string& line : testsupport::Lines(disassembly)) {
    std::size_t open = line.find(" <"), close = line.rfind(">:");
    if (open != std::string::npos && close != std::string::npos && close + 2 == line.size()) {
      function = line.substr(open + 2, close - open - 2);
      rets[function];
      continue;
    }
    std::size_t tab = line.find(":\t");
    if (function.empty() || tab == std::string::npos) continue;
    std::istringstream w(line.substr(tab + 2));
    std::string mnemonic, operand;
    if (w >> mnemonic && mnemonic == "ret") rets[function].insert(w >> operand ? operand : "");
  }
  return rets;
}

TEST(RunTime, RoutinesFollowTheCodeGeneratorsTable) {
  NC_NEED(testsupport::HaveTool("objdump") && testsupport::HaveTool("nm"), "binutils (objdump, nm)");
  std::string lib = kNativeDir + "/runtime/libnatrt.a";
  NC_NEED(fs::exists(lib), "the run time: " << lib);
  std::vector<Routine> table = RoutineTable();
  ASSERT_GT(table.size(), 80u) << "the routine table was not read";
  std::set<std::string> defined;
  for (const std::string& line : testsupport::Lines(testsupport::Run("nm -P " + Quote(lib)).out)) {
    std::istringstream w(line);
    std::string name, kind;
    if (w >> name >> kind && kind != "U" && std::isupper(static_cast<unsigned char>(kind[0]))) defined.insert(name);
  }
  std::map<std::string, std::set<std::string>> rets =
      Returns(testsupport::Run("objdump -d --no-show-raw-insn " + Quote(lib)).out);
  for (const Routine& r : table) {
    SCOPED_TRACE(std::to_string(r.number) + " " + r.name);
    ASSERT_TRUE(defined.count(r.name)) << "the run time has no " << r.name;
    std::string expected;
    if (r.convention == 8 && r.paramBytes > 0) {
      std::ostringstream hex;
      hex << "$0x" << std::hex << r.paramBytes;
      expected = hex.str();
    }
    for (const std::string& seen : rets[r.name]) EXPECT_EQ(seen, expected) << "a return of " << r.name;
  }
  for (const char* data : {"R2A_multiCPUenv", "R2A_criticalMethods", "V2U_INCLs", "V2U_EXCLs", "V2U_LOSETs", "V2U_HISETs"})
    EXPECT_TRUE(defined.count(data)) << "the run time has no " << data;
}

// ---------------------------------------------------------------------------
// The link step's generated file

class LinkStep : public ::testing::Test {
protected:
  void SetUp() override {
    NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("nm") && testsupport::HaveTool("ld"), "binutils (as, nm, ld)");
    NC_NEED(testsupport::HaveTool("python3"), "python3");
  }
  // Assembles the text as one object file of the directory.
  std::string Object(const std::string& name, const std::string& text) {
    fs::path s = dir.path() / (name + ".s"), o = dir.path() / (name + ".o");
    testsupport::WriteFile(s, text);
    RunResult r = testsupport::Run("as --32 -o " + Quote(o.string()) + " " + Quote(s.string()), true);
    EXPECT_EQ(r.status, 0) << r.out;
    return o.string();
  }
  Outcome Generate(const std::string& args) { return RunSplit("python3 " + Quote(kLinkGen) + " " + args, dir.path()); }
  testsupport::TempDir dir{"nc_native_link_"};
};

// Two classes, a reference to each one's number and to a two-level array
// of one of them; B's main and its module initialiser.
TEST_F(LinkStep, NumbersArraysClassesAndTheEntry) {
  std::string a = Object("a",
                         "  .data\n  .globl _1p_A\n  .long 0, 0\n_1p_A: .long 0\n"
                         "  .short TDINDEX._1p_B, TDINDEX.$$_1p_A, TDINDEX._1p_A\n");
  std::string b = Object("b",
                         "  .data\n  .globl _1p_B\n_1p_B: .long 0\n  .text\n  .globl _3p_B_main, _0p_B_begin\n"
                         "_3p_B_main: ret $8\n_0p_B_begin: ret\n");
  Outcome g = Generate("--main p.B " + a + " " + b);
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_NE(g.out.find("nat_td_count:\n        .long   4\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find(".set    TDINDEX._1p_A, 1\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find(".set    TDINDEX._1p_B, 2\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find(".set    TDINDEX.$$_1p_A, 3\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find("nat_classes:\n        .long   _1p_A\n        .long   _1p_B\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find("nat_inits:\n        .long   _0p_B_begin\n"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find("nat_main_method:\n        .long   _3p_B_main\n"), std::string::npos) << g.out;
  // The array record: kind 5, two levels, A's descriptor.
  EXPECT_NE(g.out.find("        .short  5, 0\n        .long   2\n        .long   _1p_A\n"), std::string::npos) << g.out;
  // The generated file assembles and, linked with the others, leaves
  // nothing open but the run time's start.
  std::string link = Object("link", g.out), all = (dir.path() / "all.o").string();
  RunResult r = testsupport::Run("ld -m elf_i386 -r -o " + Quote(all) + " " + Quote(link) + " " + Quote(a) + " " + Quote(b),
                                 true);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(testsupport::Run("nm -u " + Quote(all)).out, "         U nat_start\n");
}

TEST_F(LinkStep, AMainMethodOverloadedByItsParameters) {
  std::string o = Object("m", "  .data\n  .globl _1Main\n_1Main: .long 0\n  .text\n  .globl _3Main_main___3Ljava_lang_String_2\n"
                              "_3Main_main___3Ljava_lang_String_2: ret $8\n");
  Outcome g = Generate("--main Main " + o);
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_NE(g.out.find(".long   _3Main_main___3Ljava_lang_String_2"), std::string::npos) << g.out;
}

TEST_F(LinkStep, Refusals) {
  std::string open = Object("open", "  .data\n  .globl _1A\n_1A: .long 0\n  .short TDINDEX.$_1Missing\n");
  Outcome g = Generate("--main A " + open);
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("native-link: TDINDEX.$_1Missing: no file describes the class _1Missing"), std::string::npos)
      << g.err;
  std::string nomain = Object("nomain", "  .data\n  .globl _1A\n_1A: .long 0\n");
  g = Generate("--main A " + nomain);
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("native-link: the main class A has no main(String[])"), std::string::npos) << g.err;
  g = Generate("--main Other " + nomain);
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("native-link: no file describes the main class Other (_1Other)"), std::string::npos) << g.err;
  g = Generate("--main A " + (dir.path() / "nothing.o").string());
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("native-link: nm cannot read"), std::string::npos) << g.err;
}

// ---------------------------------------------------------------------------
// natc --no-jdk and run-native.sh's own failures

TEST(NoJdk, TheLibraryOfTheTestsAloneDescribesJavaLang) {
  std::string program = kNativeDir + "/programs/Hello/classes/Hello.class";
  NC_NEED(fs::exists(program), "the test program Hello: " << program);
  testsupport::TempDir out("nc_native_nojdk_");
  std::string natc = std::string(NC_NATC) + " -o " + Quote(out.str()) + " ";
  RunResult alone = testsupport::Run(natc + "--no-jdk " + Quote(program), true);
  EXPECT_EQ(alone.status, 1) << alone.out;
  EXPECT_NE(alone.out.find("class not found: java/lang/Object"), std::string::npos) << alone.out;
  RunResult env = testsupport::Run("NATCOMP_NO_JDK=1 " + natc + Quote(program), true);
  EXPECT_EQ(env.status, 1) << env.out;
  RunResult withJdk = testsupport::Run(natc + Quote(program), true);
  EXPECT_EQ(withJdk.status, 0) << withJdk.out;
  RunResult withLib = testsupport::Run(natc + "--no-jdk " + Quote(kNativeDir + "/lib-classes") + " " + Quote(program), true);
  EXPECT_EQ(withLib.status, 0) << withLib.out;
}

TEST(RunNativeScript, AFailingStepExitsWith125NamingIt) {
  testsupport::TempDir work("nc_native_steps_");
  Outcome o = RunSplit(Quote(kRunNative) + " -b " + Quote(NC_BINARY_DIR) + " /no/such/dir Main", work.path());
  EXPECT_EQ(o.status, 125);
  EXPECT_NE(o.err.find("run-native: step 'setup' failed: /no/such/dir is no directory"), std::string::npos) << o.err;
  o = RunSplit(Quote(kRunNative) + " -b /no/such/build " + Quote(work.str()) + " Main", work.path());
  EXPECT_EQ(o.status, 125);
  EXPECT_NE(o.err.find("run-native: step 'setup' failed: no natc"), std::string::npos) << o.err;
  o = RunSplit(Quote(kRunNative) + " onlyone", work.path());
  EXPECT_EQ(o.status, 125);
  // A class natc refuses: the compile step.
  testsupport::WriteFile(work.path() / "classes" / "Broken.class", "not a class file");
  o = RunSplit(Quote(kRunNative) + " -b " + Quote(NC_BINARY_DIR) + " " + Quote((work.path() / "classes").string()) +
                   " Broken",
               work.path());
  EXPECT_EQ(o.status, 125);
  EXPECT_NE(o.err.find("run-native: step 'compile' failed: natc (status 1):"), std::string::npos) << o.err;
}

// ---------------------------------------------------------------------------
// The programs

const std::vector<std::string> kSteps = {"setup", "compile", "assemble", "link-gen", "link", "run"};

int StepIndex(const std::string& step) {
  auto it = std::find(kSteps.begin(), kSteps.end(), step);
  return it == kSteps.end() ? -1 : static_cast<int>(it - kSteps.begin());
}

// tests/native/expected-failures.txt: "<program> <step> <reason>" lines;
// lines starting with "#" are comments (a reason may hold "#").
struct Expected {
  std::string step, reason;
};

std::map<std::string, Expected> ExpectedFailures() {
  std::map<std::string, Expected> out;
  for (std::string line : testsupport::Lines(testsupport::ReadFile(kSourceDir + "/expected-failures.txt"))) {
    if (line.rfind('#', 0) == 0) continue;
    std::istringstream w(line);
    std::string program, step, reason;
    if (!(w >> program >> step)) continue;
    std::getline(w >> std::ws, reason);
    out[program] = {step, reason};
  }
  return out;
}

// natc itself failed (the end of the process on a fault, a signal, an
// internal failure) rather than refusing the program.
bool NatcCrashed(const std::string& failedStep, const std::string& detail) {
  if (failedStep != "compile") return false;
  if (detail.find("Internal crash") != std::string::npos) return true;
  const std::string mark = "natc (status ";
  std::size_t at = detail.find(mark);
  if (at == std::string::npos) return false;
  int status = std::atoi(detail.c_str() + at + mark.size());
  return status == 9 || status >= 128;
}

std::vector<std::string> Programs() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(kSourceDir + "/programs"))
    if (e.path().extension() == ".java") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

class Program : public ::testing::TestWithParam<std::string> {};

TEST_P(Program, RunsAsUnderJava) {
  const std::string name = GetParam();
  const std::string dir = kNativeDir + "/programs/" + name;
  NC_NEED(fs::exists(dir + "/expected.status"), "java's output of the test program: " << dir);
  NC_NEED(HaveQemu(), "qemu-i386");
  std::string expectedOut = testsupport::ReadFile(dir + "/expected.out");
  int expectedStatus = std::stoi(testsupport::ReadFile(dir + "/expected.status"));

  testsupport::TempDir work("nc_native_run_");
  std::string command = "NATIVE_WORK=" + Quote((work.path() / "build").string()) + " timeout 900 " + Quote(kRunNative) +
                        " -b " + Quote(NC_BINARY_DIR) + " " + Quote(dir + "/classes") + " " + name;
  Outcome o = RunSplit(command, work.path());
  std::string failedStep, detail;
  const std::string mark = "run-native: step '";
  std::size_t at = o.err.find(mark);
  if (o.status == 125 && at != std::string::npos) {
    std::size_t end = o.err.find("' failed: ", at);
    failedStep = o.err.substr(at + mark.size(), end - at - mark.size());
    detail = end == std::string::npos ? "" : o.err.substr(end + 10);
  } else if (o.out != expectedOut || o.status != expectedStatus) {
    failedStep = "run";
  }

  std::map<std::string, Expected> expected = ExpectedFailures();
  auto listed = expected.find(name);
  if (listed != expected.end()) {
    const Expected& e = listed->second;
    ASSERT_GE(StepIndex(e.step), 0) << "expected-failures.txt names no step: " << e.step;
    EXPECT_FALSE(e.reason.empty()) << "expected-failures.txt gives no reason for " << name;
    if (failedStep.empty()) {
      ADD_FAILURE() << name << " now runs as under java: remove it from tests/native/expected-failures.txt";
    } else if (StepIndex(failedStep) < StepIndex(e.step)) {
      ADD_FAILURE() << name << " fails at step '" << failedStep << "', before the step listed in"
                    << " tests/native/expected-failures.txt ('" << e.step << "'): " << Tail(detail) << "\n"
                    << Tail(o.err);
    } else if (NatcCrashed(failedStep, detail) && e.reason.find("natc crash") == std::string::npos) {
      // A crash of the compiler is never hidden by the list without saying so.
      ADD_FAILURE() << "natc itself crashed compiling " << name << " and its entry in"
                    << " tests/native/expected-failures.txt does not say \"natc crash\": " << Tail(detail);
    } else {
      std::printf("%s: expected failure at step '%s' (listed: '%s', %s): %s\n", name.c_str(), failedStep.c_str(),
                  e.step.c_str(), e.reason.c_str(), Tail(detail, 300).c_str());
    }
    return;
  }
  EXPECT_EQ(failedStep, "") << name << " failed at step '" << failedStep << "': " << Tail(detail) << "\n"
                            << "--- java's output (status " << expectedStatus << "):\n" << Tail(expectedOut) << "\n"
                            << "--- the compiled program's output (status " << o.status << "):\n" << Tail(o.out)
                            << "\n--- its standard error:\n" << Tail(o.err);
}

INSTANTIATE_TEST_SUITE_P(Native, Program, ::testing::ValuesIn(Programs()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
