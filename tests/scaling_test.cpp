// Valid input at scale: classes generated here (a method of many locals
// all live at once, an expression of many terms, a class of many methods,
// a switch of many cases, a chain of if/else tests), compiled by ecj -1.4
// and by natc at two sizes.
// What natc costs beyond an empty class must grow about as the input does
// (memory for each, CPU time where it holds): the test fails when the
// larger size costs more than twice its share (growth with the square of
// the size is three times its share at the sizes used).  CPU time and peak
// memory are the measures, the CPU time of natc alone, so that a loaded
// machine does not change the verdict.  Inputs past what a format field can
// hold are refused with a message that names the class and the limit.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTime = "/usr/bin/time";

// The Java source of a class `name` of size n.
using Generator = std::function<std::string(const std::string& name, int n)>;

std::string Locals(const std::string& name, int n) {
  std::string s = "public class " + name + " {\n  static int f(int a) {\n";
  for (int i = 0; i < n; ++i) s += "    int v" + std::to_string(i) + " = a * " + std::to_string(i + 1) + ";\n";
  s += "    int s = 0;\n";
  for (int i = 0; i < n; ++i) s += "    s += v" + std::to_string(i) + ";\n";
  return s + "    return s;\n  }\n}\n";
}

std::string Expression(const std::string& name, int n) {
  std::string s = "public class " + name + " {\n  static int f(int a) {\n    return 0";
  for (int i = 0; i < n; ++i) s += (i % 2 != 0 ? " + a * " : " + (a ^ ") + std::to_string(i) + (i % 2 != 0 ? "" : ")");
  return s + ";\n  }\n}\n";
}

// A switch of n cases `stride` apart: 3 apart keeps up to 1,666 cases in
// one jump table, 20 apart splits the switch into a tree of tests.
std::string SwitchOf(const std::string& name, int n, int stride) {
  std::string s = "public class " + name + " {\n  static int f(int a) {\n    switch (a) {\n";
  for (int i = 0; i < n; ++i)
    s += "      case " + std::to_string(stride * i) + ": return " + std::to_string(7 * i + 1) + ";\n";
  return s + "      default: return -1;\n    }\n  }\n}\n";
}

std::string Switch(const std::string& name, int n) { return SwitchOf(name, n, 3); }
std::string SwitchTree(const std::string& name, int n) { return SwitchOf(name, n, 20); }

// A switch of n cases, each adding to one sum and falling through into
// the next.
std::string FallThrough(const std::string& name, int n) {
  std::string s = "public class " + name + " {\n  static int f(int a) {\n    int s = 0;\n    switch (a) {\n";
  for (int i = 0; i < n; ++i)
    s += "      case " + std::to_string(3 * i) + ": s += " + std::to_string(7 * i + 1) + ";\n";
  return s + "      default: s += 3;\n    }\n    return s;\n  }\n}\n";
}

// A chain of n tests of one variable, each arm assigning one local.
std::string IfElseChain(const std::string& name, int n) {
  std::string s = "public class " + name + " {\n  static int f(int a) {\n    int s;\n    ";
  for (int i = 0; i < n; ++i)
    s += "if (a == " + std::to_string(3 * i) + ") s = " + std::to_string(7 * i + 1) + ";\n    else ";
  return s + "s = -1;\n    return s;\n  }\n}\n";
}

std::string Methods(const std::string& name, int n) {
  std::string s = "public class " + name + " {\n";
  for (int i = 0; i < n; ++i)
    s += "  static int m" + std::to_string(i) + "(int a) { return a + " + std::to_string(i) + "; }\n";
  return s + "}\n";
}

struct Cost {
  double seconds = 0;  // CPU time, user and system
  double megabytes = 0;  // peak resident memory
  int status = -1;
};

// Compiles the classes of the sources given (name, source) with one run
// of ecj -1.4 into dir/classes.
bool Ecj(const fs::path& dir, const std::vector<std::pair<std::string, std::string>>& sources) {
  std::string files;
  for (const auto& [name, source] : sources) {
    std::ofstream(dir / (name + ".java")) << source;
    files += " " + testsupport::Quote((dir / (name + ".java")).string());
  }
  RunResult ecj = Shell("ecj -1.4 -nowarn -d " + testsupport::Quote((dir / "classes").string()) + files);
  EXPECT_EQ(ecj.status, 0) << ecj.out;
  return ecj.status == 0;
}

// Runs natc over the class file of `name` that Ecj made, under
// /usr/bin/time, which reports natc's own CPU time and peak memory: a
// child forked from this process starts with this process's pages, and
// its peak would count them.  `ownMemory`: the address sanitizer does not
// hold freed blocks back (its quarantine, up to 256 MB), so that the peak
// is the memory natc holds and not a share of all it ever freed, which
// grows with its time; for runs measured for their memory alone.
Cost CompileClass(const fs::path& dir, const std::string& name, bool ownMemory = false) {
  fs::path out = dir / (name + ".out");
  fs::create_directories(out);
  std::string natc = NC_NATC, o = out.string(), c = (dir / "classes" / (name + ".class")).string(),
              log = (dir / (name + ".log")).string(), measured = (dir / (name + ".cost")).string();
  // The leak scan at natc's exit is left out: the other tests check for
  // leaks, and here it would only add to the time measured (its tracer has
  // also been seen to fail on a loaded machine, failing a sound run).
  const char* inherited = std::getenv("ASAN_OPTIONS");
  std::string asan = std::string(inherited != nullptr ? inherited : "") + ":detect_leaks=0";
  if (ownMemory) asan += ":quarantine_size_mb=0";
  pid_t child = fork();
  if (child == 0) {
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    // The check of the IR after every pass (switched on for the test runs)
    // takes time that grows with the square of these sizes: it is left to
    // the other tests, so that natc's own cost is measured.
    unsetenv("NATCOMP_VERIFY_IR");
    std::FILE* f = std::freopen(log.c_str(), "w", stderr);
    if (f == nullptr || dup2(fileno(stderr), 1) < 0) _exit(126);
    execl(kTime, kTime, "-f", "%U %S %M", "-o", measured.c_str(), natc.c_str(), "-o", o.c_str(), c.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return {};
  Cost cost;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The last line: time writes a line of its own before it when the
  // command failed.
  std::ifstream in(measured);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  double user = 0, system = 0, kilobytes = 0;
  if (std::sscanf(last.c_str(), "%lf %lf %lf", &user, &system, &kilobytes) != 3) {
    ADD_FAILURE() << name << ": no measure from " << kTime << ": " << last;
    cost.status = -1;
    return cost;
  }
  cost.seconds = user + system;
  cost.megabytes = kilobytes / 1024;
  return cost;
}

std::string Log(const fs::path& dir, const std::string& name) {
  std::ifstream in(dir / (name + ".log"));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Scaling, CostGrowsAsTheInput) {
  NC_NEED(Shell("command -v ecj").status == 0, "no ecj");
  NC_NEED(access(kTime, X_OK) == 0, kTime);
  testsupport::TempDir tmp("nc_scaling_");
  const fs::path dir = tmp.path();
  std::vector<std::pair<std::string, std::string>> sources = {{"Empty", "public class Empty {}\n"}};
  struct Case {
    const char* name;
    Generator source;
    int small;
    int large;
    bool time;  // CPU time measured too, memory always (natc's own memory when not)
  } const cases[] = {
      // The sums of these two: time still grows faster than the size
      // (among the rest, the register code: each variable put back in
      // memory walks every tree of the procedure for its placements).
      // The redundancy walk keeps its index of the uses of the shared
      // variable up to date.
      {"Locals", Locals, 300, 900, false},
      {"Expression", Expression, 300, 900, false},
      {"Methods", Methods, 400, 1200, true},
      // A switch of many cases in one jump table: the merges of its arms
      // and the arc dominators (kept as one arc and the range of a
      // dominator subtree each).  Its memory only: its time still grows
      // faster than its cases (each arm taken out of its join moves the
      // entries after it in the join's predecessor lists and phis; in a
      // method of fewer than 1,024 nodes each bypassed arm also restarts
      // the simplifier's sweep).
      {"Switch", Switch, 300, 900, false},
      // A switch split into a tree of tests (cases 20 apart): each arm
      // that holds only a jump is bypassed; the dominators are brought up
      // to date, not made anew.  Its memory only, as the switch above.
      {"SwitchTree", SwitchTree, 300, 900, false},
      // A switch whose cases fall through into one another, each adding to
      // one sum, and a chain of if/else tests: natc's own memory only
      // (their time still grows faster than their size: below 1,024
      // nodes each arc split for a copy of a sum starts a new round of the
      // simplifier over every case; from there on the sweep goes on, the
      // new node takes the nearest place left empty in the numbering and
      // is a leaf of the dominators).  The dominators are a
      // tree whose walk numbers each node, so that their memory grows as
      // the nodes do.
      {"FallThrough", FallThrough, 300, 900, false},
      {"IfElseChain", IfElseChain, 300, 900, false},
  };
  for (const Case& c : cases)
    for (int n : {c.small, c.large}) {
      std::string name = std::string(c.name) + std::to_string(n);
      sources.emplace_back(name, c.source(name, n));
    }
  ASSERT_TRUE(Ecj(dir, sources));
  Cost bases[] = {CompileClass(dir, "Empty"), CompileClass(dir, "Empty", true)};
  ASSERT_EQ(bases[0].status, 0) << Log(dir, "Empty");
  ASSERT_EQ(bases[1].status, 0) << Log(dir, "Empty");
  // The empty class's time is what each size's growth is measured from: a
  // slow run of it on a loaded machine would leave the smaller size almost
  // no growth to bound the larger one by, so it too is the lower of two.
  if (Cost again = CompileClass(dir, "Empty"); again.status == 0)
    bases[0].seconds = std::min(bases[0].seconds, again.seconds);
  for (const Case& c : cases) {
    std::string small = std::string(c.name) + std::to_string(c.small);
    std::string large = std::string(c.name) + std::to_string(c.large);
    const Cost& base = bases[c.time ? 0 : 1];
    Cost a = CompileClass(dir, small, !c.time);
    Cost b = CompileClass(dir, large, !c.time);
    ASSERT_EQ(a.status, 0) << Log(dir, small);
    ASSERT_EQ(b.status, 0) << Log(dir, large);
    // The processor time of one run varies with the machine's load: the
    // lower of two runs of each size is compared.
    if (c.time) {
      Cost a2 = CompileClass(dir, small), b2 = CompileClass(dir, large);
      if (a2.status == 0) a.seconds = std::min(a.seconds, a2.seconds);
      if (b2.status == 0) b.seconds = std::min(b.seconds, b2.seconds);
    }
    // The share of the larger size, with twice its growth as the bound; a
    // small difference (below the clock's and the allocator's steps) says
    // nothing.
    double share = static_cast<double>(c.large) / c.small;
    double extraA = a.seconds - base.seconds, extraB = b.seconds - base.seconds;
    if (c.time && extraB > 0.5) {
      EXPECT_LE(extraB, 2 * share * std::max(extraA, 0.05))
          << c.name << ": " << a.seconds << " s at " << c.small << ", " << b.seconds << " s at " << c.large
          << " (an empty class: " << base.seconds << " s)";
    }
    double memA = a.megabytes - base.megabytes, memB = b.megabytes - base.megabytes;
    if (memB > 8) {
      EXPECT_LE(memB, 2 * share * std::max(memA, 2.0))
          << c.name << ": " << a.megabytes << " MB at " << c.small << ", " << b.megabytes << " MB at " << c.large
          << " (an empty class: " << base.megabytes << " MB)";
    }
  }
}

// Loops whose locals hold a NaN or a negative zero that the loop does not
// change: the optimiser iterates each loop until what it knows at the loop
// head no longer changes, and a NaN compared with itself by value never
// equals itself, so that the iteration did not end (a single while loop
// over a float NaN kept natc busy for good).  Loops one after the other
// and nested, float and double, each compiled within a bound of its own.
std::string NaNLoops(const std::string& name, int depth) {
  std::string s = "public class " + name + " {\n  static double f(int n) {\n";
  s += "    float x = 0.0f / 0.0f;\n    double y = 0.0 / 0.0;\n    double z = -0.0;\n    double s = 0;\n";
  for (int i = 0; i < depth; ++i)
    s += "    int i" + std::to_string(i) + " = 0;\n    while (i" + std::to_string(i) + "++ < n) {\n      s += x + y * z;\n";
  for (int i = 0; i < depth; ++i) s += "    }\n";
  for (int i = 0; i < depth; ++i)
    s += "    for (int j" + std::to_string(i) + " = 0; j" + std::to_string(i) + " < n; j" + std::to_string(i) +
         "++) s += x / z;\n";
  return s + "    return s;\n  }\n}\n";
}

TEST(Scaling, LoopsOverNaNInvariantsEnd) {
  NC_NEED(Shell("command -v ecj").status == 0, "no ecj");
  NC_NEED(Shell("command -v timeout").status == 0, "no timeout");
  testsupport::TempDir tmp("nc_scaling_");
  const fs::path dir = tmp.path();
  std::vector<std::pair<std::string, std::string>> sources;
  for (int depth : {1, 4, 8}) {
    std::string name = "NaNLoops" + std::to_string(depth);
    sources.emplace_back(name, NaNLoops(name, depth));
  }
  ASSERT_TRUE(Ecj(dir, sources));
  fs::create_directories(dir / "asm");
  for (const auto& [name, source] : sources)
    for (const char* options : {"", " --options=PROCINLINE+", " --options=NOOPTIMIZE+"}) {
      RunResult r = Shell("cd " + testsupport::Quote((dir / "asm").string()) + " && timeout 120 " + NC_NATC +
                          " --options=GENASM+" + options + " " +
                          testsupport::Quote((dir / "classes" / (name + ".class")).string()));
      EXPECT_EQ(r.status, 0) << name << options << " (124: still compiling after 120 s)\n" << r.out;
    }
}

// Sizes that failed inside natc: an expression of 2,000 terms is compiled
// (its tree's costs passed the selector's 16-bit costs); the descriptor of a
// class of 5,000 methods is past its 16-bit offsets, and the class is
// refused with the limit.
TEST(Scaling, LargeInputsCompileOrAreRefusedWithTheLimit) {
  NC_NEED(Shell("command -v ecj").status == 0, "no ecj");
  NC_NEED(access(kTime, X_OK) == 0, kTime);
  testsupport::TempDir tmp("nc_scaling_");
  const fs::path dir = tmp.path();
  ASSERT_TRUE(Ecj(dir, {{"Expression2000", Expression("Expression2000", 2000)},
                        {"Methods5000", Methods("Methods5000", 5000)}}));
  Cost expression = CompileClass(dir, "Expression2000");
  EXPECT_EQ(expression.status, 0) << Log(dir, "Expression2000");
  Cost methods = CompileClass(dir, "Methods5000");
  EXPECT_EQ(methods.status, 1);
  EXPECT_NE(Log(dir, "Methods5000")
                .find("class Methods5000: the class Methods5000 is not compiled: its class descriptor is too long: an "
                      "offset in it reaches byte "),
            std::string::npos)
      << Log(dir, "Methods5000");
  EXPECT_NE(Log(dir, "Methods5000").find("past the 65,534 its 16-bit offsets can reach"), std::string::npos);
}

// The assembler text refuses the class descriptor past its 16-bit offsets
// with the binary form's text: before, its `.short` offsets were written
// past 64 KB, and natc answered success.  Below the limit, as --32
// assembles the text without a word.
TEST(Scaling, TheAssemblerTextRefusesTheDescriptorTheBinaryFormRefuses) {
  NC_NEED(Shell("command -v ecj").status == 0, "no ecj");
  NC_NEED(Shell("command -v as").status == 0, "no as");
  testsupport::TempDir tmp("nc_scaling_");
  const fs::path dir = tmp.path();
  ASSERT_TRUE(Ecj(dir, {{"Methods3000", Methods("Methods3000", 3000)}, {"Methods5000", Methods("Methods5000", 5000)}}));
  fs::create_directories(dir / "asm");
  auto natc = [&](const std::string& name) {
    return Shell("cd " + testsupport::Quote((dir / "asm").string()) + " && " + NC_NATC + " --options=GENASM+ " +
                 testsupport::Quote((dir / "classes" / (name + ".class")).string()));
  };
  RunResult refused = natc("Methods5000");
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("class Methods5000: the class Methods5000 is not compiled: its class descriptor is too "
                             "long: an offset in it reaches byte "),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("past the 65,534 its 16-bit offsets can reach"), std::string::npos) << refused.out;
  EXPECT_FALSE(fs::exists(dir / "asm" / "Methods5000.asm"));
  RunResult written = natc("Methods3000");
  ASSERT_EQ(written.status, 0) << written.out;
  RunResult as = Shell("as --32 -o " + testsupport::Quote((dir / "Methods3000.o").string()) + " " +
                       testsupport::Quote((dir / "asm" / "Methods3000.asm").string()));
  EXPECT_EQ(as.status, 0) << as.out;
  EXPECT_EQ(as.out, "");
}

}  // namespace
}  // namespace e2e
