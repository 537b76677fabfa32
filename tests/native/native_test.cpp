// Compiled programs run: the stand-in run time on its own (unit tests under
// qemu-i386, its text forms of numbers against java's, its routines against
// the code generator's table of them), the link step, natc's --no-jdk,
// tools/run-native.sh's own failures and its library per option set, and
// every program of tests/native/programs compiled by natc under every
// option set of tests/native/option-sets.txt, linked with the run time and
// run under qemu-i386 (tools/run-native.sh) against the output and exit
// status java gave at build time.  A difference names the program and the
// set and shows the first lines that differ.
//
// Runs the pipeline cannot get right yet are listed in
// tests/native/expected-failures.txt with the step they fail at: such a
// run must fail at that step or a later one (mending the compiler makes
// them fail later, then pass), and a listed run that passes fails the
// test, so that the list only shrinks.
#include <algorithm>
#include <cctype>
#include <cstdio>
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

// Every routine of the code generator's tables (natcomp/codegen/
// opStd_routines.def and opStd_checks.def) is in the run time, and each returns as its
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
void ReadRoutines(const std::string& path, std::vector<Routine>& out) {
  std::ifstream in(path);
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
}

// The library's table and, beside it, the routines of the checks.
std::vector<Routine> RoutineTable() {
  std::vector<Routine> out;
  const std::string table = NC_ROUTINE_TABLE;
  ReadRoutines(table, out);
  ReadRoutines(fs::path(table).replace_filename("opStd_checks.def").string(), out);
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
    NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("readelf") && testsupport::HaveTool("nm") &&
                testsupport::HaveTool("ld"),
            "binutils (as, readelf, nm, ld)");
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
  EXPECT_NE(g.err.find("native-link: readelf cannot read"), std::string::npos) << g.err;
  g = Generate("--main A --index " + (dir.path() / "nothing.index").string());
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("native-link: cannot read the index"), std::string::npos) << g.err;
  testsupport::WriteFile(dir.path() / "bad.index", "D _1A\nX _1B\n");
  g = Generate("--main A --index " + (dir.path() / "bad.index").string());
  EXPECT_EQ(g.status, 1);
  EXPECT_NE(g.err.find("bad.index:2: not an index line: X _1B"), std::string::npos) << g.err;
}

// The index of some objects, given instead of them, gives the same file:
// the library's symbols are read once per option set so.  Weak and common
// symbols count as defined, local ones not at all.
TEST_F(LinkStep, AnIndexStandsForItsObjects) {
  std::string a = Object("a",
                         "  .data\n  .globl _1p_A\n  .long 0, 0\n_1p_A: .long 0\n  .short TDINDEX.$_1p_B\n"
                         "  .weak _1p_W\n_1p_W: .long 0\n  .comm common, 4\n_1p_Local: .long 0\n");
  std::string b = Object("b",
                         "  .data\n  .globl _1p_B\n_1p_B: .long 0\n  .short TDINDEX._1p_A, TDINDEX._1p_Local\n"
                         "  .text\n  .globl _3p_B_main\n_3p_B_main: ret $8\n");
  std::string index = (dir.path() / "a.index").string();
  Outcome w = Generate("--write-index " + index + " " + a);
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(testsupport::ReadFile(index), "D _1p_A\nD _1p_W\nD common\nU TDINDEX.$_1p_B\n");
  Outcome whole = Generate("--main p.B " + a + " " + b);
  Outcome indexed = Generate("--main p.B --index " + index + " " + b);
  EXPECT_EQ(whole.status, 1);  // _1p_Local is no class another file may number
  EXPECT_NE(whole.err.find("TDINDEX._1p_Local: no file describes the class _1p_Local"), std::string::npos) << whole.err;
  EXPECT_EQ(indexed.status, whole.status);
  EXPECT_EQ(indexed.err, whole.err);
  std::string c = Object("c", "  .data\n  .globl _1p_B\n_1p_B: .long 0\n  .short TDINDEX._1p_A\n"
                              "  .text\n  .globl _3p_B_main\n_3p_B_main: ret $8\n");
  whole = Generate("--main p.B " + a + " " + c);
  indexed = Generate("--main p.B --index " + index + " " + c);
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(indexed.out, whole.out);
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
  // An option set that is no option list.
  o = RunSplit(Quote(kRunNative) + " -b " + Quote(NC_BINARY_DIR) + " -O NOOPTIMIZE " + Quote(work.str()) + " Main",
               work.path());
  EXPECT_EQ(o.status, 125);
  EXPECT_NE(o.err.find("run-native: step 'setup' failed: bad option set 'NOOPTIMIZE'"), std::string::npos) << o.err;
}

// ---------------------------------------------------------------------------
// Programs whose classes changed after they were compiled

// `new` of a class that became abstract, or an interface, after its user
// was compiled throws InstantiationError (an IncompatibleClassChangeError),
// as under java: the tests' java.lang has the class the run time throws.
TEST(SeparateCompilation, NewOfAClassMadeAbstractThrowsInstantiationError) {
  NC_NEED(HaveQemu(), "qemu-i386");
  NC_NEED(testsupport::HaveTool("ecj") && testsupport::HaveTool("java"), "ecj and java");
  testsupport::TempDir work("nc_native_separate_");
  fs::path src = work.path() / "src", classes = work.path() / "classes";
  fs::create_directories(src);
  auto ecj = [&](const std::string& files) {
    RunResult r = testsupport::Run("cd " + Quote(src.string()) + " && ecj -1.4 -nowarn -bootclasspath " +
                                   Quote(kNativeDir + "/lib-classes") + " -d " + Quote(classes.string()) + " " +
                                   files + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
  };
  testsupport::WriteFile(src / "A.java", "public class A {}\n");
  testsupport::WriteFile(src / "B.java", "public class B {}\n");
  testsupport::WriteFile(src / "Main.java",
                         "public class Main {\n"
                         "  static void report(String what, Throwable e) {\n"
                         "    System.out.println(what + \": \" + e.getClass().getName() + \" \"\n"
                         "        + (e instanceof IncompatibleClassChangeError) + \" \" + (e instanceof LinkageError));\n"
                         "  }\n"
                         "  public static void main(String[] args) {\n"
                         "    try { new A(); System.out.println(\"A made\"); } catch (InstantiationError e) { report(\"A\", e); }\n"
                         "    try { new B(); System.out.println(\"B made\"); } catch (Error e) { report(\"B\", e); }\n"
                         "  }\n"
                         "}\n");
  ecj("A.java B.java Main.java");
  testsupport::WriteFile(src / "A.java", "public abstract class A {}\n");
  testsupport::WriteFile(src / "B.java", "public interface B {}\n");
  ecj("A.java B.java");
  RunResult java = testsupport::Run("java -cp " + Quote(classes.string()) + " Main");
  ASSERT_EQ(java.status, 0) << java.out;
  ASSERT_EQ(java.out, "A: java.lang.InstantiationError true true\nB: java.lang.InstantiationError true true\n");
  Outcome o = RunSplit("NATIVE_WORK=" + Quote((work.path() / "build").string()) + " " + Quote(kRunNative) + " -b " +
                           Quote(NC_BINARY_DIR) + " " + Quote(classes.string()) + " Main",
                       work.path());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, java.out) << o.err;
}

// A build tree of its own for run-native.sh: a natc (the plain tree's when
// there is one: the library is compiled a few times), copies of the
// library's classes (with the stamp the tree touches when it compiles them)
// and of the run time.
class RunNativeLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    NC_NEED(HaveQemu(), "qemu-i386");
    NC_NEED(fs::exists(hello + "/Hello.class"), "the test program Hello: " << hello);
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "native" / "runtime");
    std::string plain = NC_PLAIN_NATC;
    fs::create_symlink(plain.empty() ? std::string(NC_NATC) : plain, tree / "bin" / "natc");
    fs::copy(kNativeDir + "/lib-classes", tree / "native" / "lib-classes", fs::copy_options::recursive);
    testsupport::WriteFile(tree / "native" / "lib-classes.stamp", "");
    fs::copy(kNativeDir + "/runtime/libnatrt.a", tree / "native" / "runtime" / "libnatrt.a");
  }
  Outcome RunNative(const std::string& args) {
    return RunSplit(Quote(kRunNative) + " -b " + Quote(tree.string()) + " " + args, dir.path());
  }
  // The identity of a file: it changes when the file is made again.
  std::string Identity(const fs::path& p) {
    return testsupport::Run("stat -c '%i %Y.%y' " + Quote(p.string()) + " 2>/dev/null").out;
  }
  testsupport::TempDir dir{"nc_native_library_"};
  fs::path tree = dir.path() / "tree";
  std::string hello = kNativeDir + "/programs/Hello/classes";
};

// The library of a set is made once and reused until its classes change;
// each set has its own.
TEST_F(RunNativeLibrary, MadeOncePerSetAndAgainWhenTheLibraryChanges) {
  std::string expected = testsupport::ReadFile(kNativeDir + "/programs/Hello/expected.out");
  Outcome o = RunNative(Quote(hello) + " Hello");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, expected);
  fs::path object = tree / "native" / "libcache" / "default" / "lib.o";
  std::string made = Identity(object);
  ASSERT_FALSE(made.empty()) << "no library object in " << object;
  o = RunNative(Quote(hello) + " Hello");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Identity(object), made) << "the library was made again";
  EXPECT_EQ(RunNative("-O SPACE+ --library").status, 0);
  EXPECT_TRUE(fs::exists(tree / "native" / "libcache" / "SPACE+" / "lib.o"));
  EXPECT_EQ(Identity(object), made);
  // The tree compiles the library again: its stamp is touched.
  testsupport::Run("sleep 1; touch " + Quote((tree / "native" / "lib-classes.stamp").string()));
  o = RunNative(Quote(hello) + " Hello");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, expected);
  EXPECT_NE(Identity(object), made) << "the library was not made again";
}

// A set under which natc refuses the library: every program of the set
// fails at the compile step naming the library, from the failure kept
// after the first time.
TEST_F(RunNativeLibrary, TheLibrarysFailureIsKeptAndReported) {
  for (int i = 0; i < 2; ++i) {
    Outcome o = RunNative("-E 'NOSUCHEQUATION=1;' " + Quote(hello) + " Hello");
    EXPECT_EQ(o.status, 125);
    EXPECT_NE(o.err.find("run-native: step 'compile' failed: natc on the library under "
                         "'default@NOSUCHEQUATION=1,' (status 1):"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("NOSUCHEQUATION"), std::string::npos) << o.err;
  }
  EXPECT_TRUE(fs::exists(tree / "native" / "libcache" / "default@NOSUCHEQUATION=1," / "failed"));
  Outcome o = RunNative("-E 'NOSUCHEQUATION=1;' --library");
  EXPECT_EQ(o.status, 125);
}

// ---------------------------------------------------------------------------
// The programs under the option sets

const std::vector<std::string> kSteps = {"setup", "compile", "assemble", "link-gen", "link", "run"};

int StepIndex(const std::string& step) {
  auto it = std::find(kSteps.begin(), kSteps.end(), step);
  return it == kSteps.end() ? -1 : static_cast<int>(it - kSteps.begin());
}

// The words of a line, up to `count`, the rest of the line (after blanks)
// as one more; nothing for a comment or a blank line.
std::vector<std::string> Fields(const std::string& line, std::size_t count) {
  if (line.rfind('#', 0) == 0) return {};
  std::istringstream w(line);
  std::vector<std::string> out;
  std::string word;
  while (out.size() < count && w >> word) out.push_back(word);
  std::string rest;
  std::getline(w >> std::ws, rest);
  if (!out.empty()) out.push_back(rest);
  return out;
}

// tests/native/option-sets.txt: "<set> <natc> <programs>" lines.  A set is
// "default" or an option list, with "@" and its equations after it when it
// has any.
struct OptionSet {
  std::string name, options, equations;
  bool plainNatc = false;
  std::set<std::string> programs;  // empty: every program
};

std::vector<OptionSet> OptionSets() {
  std::vector<OptionSet> out;
  for (const std::string& line : testsupport::Lines(testsupport::ReadFile(kSourceDir + "/option-sets.txt"))) {
    std::vector<std::string> f = Fields(line, 3);
    if (f.size() < 3) continue;
    OptionSet s;
    s.name = f[0];
    std::size_t at = s.name.find('@');
    s.options = s.name.substr(0, at);
    if (s.options == "default") s.options.clear();
    if (at != std::string::npos) s.equations = s.name.substr(at + 1);
    s.plainNatc = f[1] == "plain";
    if (f[2] != "*") {
      std::istringstream names(f[2]);
      for (std::string n; std::getline(names, n, ',');) s.programs.insert(n);
    }
    out.push_back(s);
  }
  return out;
}

// The natc a set runs: the plain tree's for "plain" sets when this tree
// has one beside it (make test builds it anyway, and without the
// sanitizers it compiles the library and each program several times
// faster), else this tree's.
std::string NatcOf(const OptionSet& set) {
  std::string plain = NC_PLAIN_NATC;
  return set.plainNatc && !plain.empty() ? plain : std::string(NC_NATC);
}

// tests/native/expected-failures.txt: "<run> <step> <reason>" lines, the
// run being "<program>" (under the default options), "<program>@<set>",
// "<program>@*" (under every set) or "*@<set>" (every program of the set);
// lines starting with "#" are comments (a reason may hold "#").
struct Expected {
  std::string step, reason;
};

std::map<std::string, Expected> ExpectedFailures() {
  std::map<std::string, Expected> out;
  for (const std::string& line : testsupport::Lines(testsupport::ReadFile(kSourceDir + "/expected-failures.txt"))) {
    std::vector<std::string> f = Fields(line, 2);
    if (f.size() < 2) continue;
    std::string run = f[0];
    if (run.size() > 8 && run.compare(run.size() - 8, 8, "@default") == 0) run.resize(run.size() - 8);
    out[run] = {f[1], f.size() > 2 ? f[2] : ""};
  }
  return out;
}

// The entry that covers the program under the set, if any: its own, else
// the program's for every set, else the set's for every program.
const std::pair<const std::string, Expected>* ListedFor(const std::map<std::string, Expected>& list,
                                                        const std::string& program, const std::string& set) {
  for (const std::string& key : {set == "default" ? program : program + "@" + set, program + "@*", "*@" + set}) {
    auto it = list.find(key);
    if (it != list.end()) return &*it;
  }
  return nullptr;
}

// natc itself failed (the end of the process on a fault, a signal, an
// internal failure) rather than refusing the program.
bool NatcCrashed(const std::string& failedStep, const std::string& detail) {
  if (failedStep != "compile") return false;
  if (detail.find("Internal crash") != std::string::npos) return true;
  const std::string mark = "(status ";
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

// Where two outputs part: the first line that differs, with its number and
// the lines after it (up to `context`) on each side.
std::string FirstDifference(const std::string& expected, const std::string& actual, std::size_t context = 3) {
  std::vector<std::string> want = testsupport::Lines(expected), got = testsupport::Lines(actual);
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  std::ostringstream out;
  if (i == want.size() && i == got.size()) {
    // The same lines: the end differs (a line end at the last line).
    out << "the outputs differ only in the end of the last line (java's ends "
        << (!expected.empty() && expected.back() == '\n' ? "with" : "without") << " a line end)\n";
    return out.str();
  }
  auto side = [&](const char* who, const std::vector<std::string>& lines) {
    out << "  " << who << ":\n";
    for (std::size_t k = i; k < i + context && k <= lines.size(); ++k) {
      if (k == lines.size()) {
        out << "    " << k + 1 << ": (end of output)\n";
        break;
      }
      out << "    " << k + 1 << ": " << lines[k] << "\n";
    }
  };
  out << "first difference at line " << i + 1 << ":\n";
  side("java", want);
  side("compiled", got);
  return out.str();
}

struct NativeRun {
  std::string program;
  OptionSet set;
};

void PrintTo(const NativeRun& run, std::ostream* out) { *out << run.program << " under " << run.set.name; }

std::vector<NativeRun> Runs() {
  std::vector<NativeRun> out;
  std::vector<OptionSet> sets = OptionSets();
  for (const std::string& program : Programs())
    for (const OptionSet& set : sets)
      if (set.programs.empty() || set.programs.count(program)) out.push_back({program, set});
  return out;
}

// A test's name for a set: "NOOPTIMIZE+SPACE+" is NOOPTIMIZE_SPACE,
// "genheaplets-" genheaplets_off, "default@GENPROF=MIN;" default_GENPROF_MIN.
std::string SetIdentifier(const std::string& set) {
  std::string raw;
  for (char c : set) {
    if (std::isalnum(static_cast<unsigned char>(c))) raw += c;
    else if (c == '-') raw += "_off_";
    else raw += '_';
  }
  std::string out;
  for (char c : raw)
    if (c != '_' || (!out.empty() && out.back() != '_')) out += c;
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

class Program : public ::testing::TestWithParam<NativeRun> {};

TEST_P(Program, RunsAsUnderJava) {
  const NativeRun& run = GetParam();
  const std::string& name = run.program;
  const std::string& set = run.set.name;
  const std::string dir = kNativeDir + "/programs/" + name;
  NC_NEED(fs::exists(dir + "/expected.status"), "java's output of the test program: " << dir);
  NC_NEED(HaveQemu(), "qemu-i386");
  std::string expectedOut = testsupport::ReadFile(dir + "/expected.out");
  int expectedStatus = std::stoi(testsupport::ReadFile(dir + "/expected.status"));
  const std::string natc = NatcOf(run.set);
  const std::string under = name + " under " + set + " (natc " + natc + ")";

  testsupport::TempDir work("nc_native_run_");
  std::string command = "NATIVE_WORK=" + Quote((work.path() / "build").string()) + " timeout 900 " + Quote(kRunNative) +
                        " -b " + Quote(NC_BINARY_DIR) + " -O " + Quote(run.set.options) + " -E " +
                        Quote(run.set.equations) + " -n " + Quote(natc) + " " + Quote(dir + "/classes") + " " + name;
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
    std::ostringstream d;
    if (o.status != expectedStatus) d << "exit status " << o.status << ", java's " << expectedStatus << "\n";
    if (o.out != expectedOut) d << FirstDifference(expectedOut, o.out);
    d << "--- the compiled program's standard error:\n" << Tail(o.err, 1500);
    detail = d.str();
  }

  std::map<std::string, Expected> expected = ExpectedFailures();
  if (const auto* listed = ListedFor(expected, name, set)) {
    const std::string& entry = listed->first;
    const Expected& e = listed->second;
    ASSERT_GE(StepIndex(e.step), 0) << "expected-failures.txt names no step for " << entry << ": " << e.step;
    EXPECT_FALSE(e.reason.empty()) << "expected-failures.txt gives no reason for " << entry;
    if (failedStep.empty()) {
      ADD_FAILURE() << under << " now runs as under java: remove its entry " << entry
                    << " from tests/native/expected-failures.txt (or, for an entry of every set or every"
                    << " program, name the runs that still fail)";
    } else if (StepIndex(failedStep) < StepIndex(e.step)) {
      ADD_FAILURE() << under << " fails at step '" << failedStep << "', before the step of its entry " << entry
                    << " in tests/native/expected-failures.txt ('" << e.step << "'): " << Tail(detail);
    } else if (NatcCrashed(failedStep, detail) && e.reason.find("natc crash") == std::string::npos) {
      // A crash of the compiler is never hidden by the list without saying so.
      ADD_FAILURE() << "natc itself crashed compiling " << under << " and its entry " << entry
                    << " in tests/native/expected-failures.txt does not say \"natc crash\": " << Tail(detail);
    } else {
      std::printf("%s: expected failure at step '%s' (%s: '%s', %s): %s\n", under.c_str(), failedStep.c_str(),
                  entry.c_str(), e.step.c_str(), e.reason.c_str(), Tail(detail, 300).c_str());
    }
    return;
  }
  if (!failedStep.empty()) ADD_FAILURE() << under << " failed at step '" << failedStep << "':\n" << Tail(detail);
}

INSTANTIATE_TEST_SUITE_P(Native, Program, ::testing::ValuesIn(Runs()), [](const ::testing::TestParamInfo<NativeRun>& info) {
  return info.param.program + "__" + SetIdentifier(info.param.set.name);
});

// Every entry of the expected-failure list names a program of programs/
// and a set of the matrix (or "*" for one of them), and no run has two
// entries: a stale entry would hide nothing and a doubled one would hide
// which holds.
TEST(ExpectedFailures, EntriesNameProgramsAndSetsOfTheMatrix) {
  std::vector<std::string> programs = Programs();
  std::set<std::string> sets{"*"};
  for (const OptionSet& s : OptionSets()) sets.insert(s.name);
  std::set<std::string> seen;
  for (const std::string& line : testsupport::Lines(testsupport::ReadFile(kSourceDir + "/expected-failures.txt"))) {
    std::vector<std::string> f = Fields(line, 2);
    if (f.size() < 2) continue;
    std::string run = f[0];
    std::size_t at = run.find('@');
    std::string program = run.substr(0, at), set = at == std::string::npos ? "default" : run.substr(at + 1);
    EXPECT_TRUE(std::binary_search(programs.begin(), programs.end(), program) || (program == "*" && set != "*"))
        << "expected-failures.txt: no program " << program << " in tests/native/programs: " << line;
    EXPECT_TRUE(sets.count(set)) << "expected-failures.txt: no set " << set << " in tests/native/option-sets.txt: " << line;
    EXPECT_GE(StepIndex(f[1]), 0) << "expected-failures.txt: no step " << f[1] << ": " << line;
    EXPECT_TRUE(seen.insert(program + "@" + set).second) << "expected-failures.txt: a second entry: " << line;
  }
}

// The matrix: every option set once, each with a natc and programs that
// exist.
TEST(OptionSets, EverySetOnceWithItsNatcAndPrograms) {
  std::vector<std::string> programs = Programs();
  std::set<std::string> names, identifiers;
  for (const std::string& line : testsupport::Lines(testsupport::ReadFile(kSourceDir + "/option-sets.txt"))) {
    std::vector<std::string> f = Fields(line, 3);
    if (f.empty()) continue;
    ASSERT_EQ(f.size(), 4u) << "option-sets.txt: not <set> <natc> <programs>: " << line;
    EXPECT_TRUE(f[1] == "tree" || f[1] == "plain") << "option-sets.txt: natc is tree or plain: " << line;
    EXPECT_TRUE(f[3].empty()) << "option-sets.txt: more than three fields: " << line;
  }
  for (const OptionSet& s : OptionSets()) {
    EXPECT_TRUE(names.insert(s.name).second) << "option-sets.txt: " << s.name << " twice";
    EXPECT_TRUE(identifiers.insert(SetIdentifier(s.name)).second) << "option-sets.txt: two sets named like " << s.name;
    for (const std::string& p : s.programs)
      EXPECT_TRUE(std::binary_search(programs.begin(), programs.end(), p))
          << "option-sets.txt: no program " << p << " for " << s.name;
  }
  EXPECT_TRUE(names.count("default")) << "option-sets.txt has no default set";
}

// ---------------------------------------------------------------------------
// Profiling code

// A procedure's line of the stand-in run time's profile: the six counters
// of its record, whether the tables give its code, its name.
struct ProfiledProc {
  int counts[6] = {};
  bool code = false;
  std::string name;
};
struct ProfiledModule {
  std::string name;
  int count = 0;
  std::vector<ProfiledProc> procs;
};

std::vector<ProfiledModule> ReadProfile(const std::string& text) {
  std::vector<ProfiledModule> out;
  for (const std::string& line : testsupport::Lines(text)) {
    std::istringstream w(line);
    if (line.rfind("module ", 0) == 0) {
      ProfiledModule m;
      std::string word;
      w >> word >> m.count >> m.name;
      out.push_back(m);
      continue;
    }
    if (out.empty()) continue;
    ProfiledProc p;
    std::string code;
    for (int& c : p.counts) w >> c;
    w >> code >> p.name;
    p.code = code == "code";
    out.back().procs.push_back(p);
  }
  return out;
}

// Profiled compiled under each GENPROF level and run with NATRT_PROFILE:
// the program prints what java prints, and the counters the profiling
// routines recorded in the tables of its class are the calls it made.
// Words of a record: 0 PROC_START (MIN, STANDARD), 1 PROC_START_C (FULL),
// 2 PROC_START_ADV (ADV), 3 PROC_END (all but ADV), 4 and 5 NEST_START and
// NEST_END around each call (STANDARD, FULL).  Every class registers its
// tables, one record per procedure and the initialiser's last, which
// counts nothing; without GENPROF no class does.  The methods' names carry
// their parameter descriptors under ADV only.
TEST(Profiling, EachLevelCountsTheCallsOfTheProgram) {
  NC_NEED(HaveQemu(), "qemu-i386");
  const std::string dir = kNativeDir + "/programs/Profiled";
  NC_NEED(fs::exists(dir + "/expected.out"), "java's output of the test program: " << dir);
  const std::string expectedOut = testsupport::ReadFile(dir + "/expected.out");
  const std::string plain = NC_PLAIN_NATC;
  const std::string natc = plain.empty() ? std::string(NC_NATC) : plain;
  struct Level {
    const char* equations;
    int startWord;  // -1: no entry counted
    bool ends, nests, descriptors;
  };
  const Level levels[] = {
      {"", -1, false, false, false},
      {"GENPROF=MIN;", 0, true, false, false},
      {"GENPROF=STANDARD;", 0, true, true, false},
      {"GENPROF=FULL;", 1, true, true, false},
      {"GENPROF=ADV;", 2, false, false, true},
  };
  // Entries of each method of Profiled, and the calls each makes (-1: not
  // counted here: wide's calls of run-time routines, main's of the library).
  const std::map<std::string, std::pair<int, int>> calls = {
      {"leaf", {10, 0}}, {"twice", {5, 10}}, {"wide", {3, -1}}, {"half", {4, 0}}, {"main", {1, -1}}};
  for (const Level& level : levels) {
    SCOPED_TRACE(std::string("GENPROF: ") + (*level.equations ? level.equations : "NONE"));
    testsupport::TempDir work("nc_native_prof_");
    const fs::path profile = work.path() / "profile.txt";
    Outcome o = RunSplit("NATRT_PROFILE=" + Quote(profile.string()) + " NATIVE_WORK=" +
                             Quote((work.path() / "build").string()) + " timeout 900 " + Quote(kRunNative) + " -b " +
                             Quote(NC_BINARY_DIR) + " -E " + Quote(level.equations) + " -n " + Quote(natc) + " " +
                             Quote(dir + "/classes") + " Profiled",
                         work.path());
    ASSERT_EQ(o.status, 0) << Tail(o.err);
    EXPECT_EQ(o.out, expectedOut);
    if (level.startWord < 0) {
      EXPECT_FALSE(fs::exists(profile)) << testsupport::ReadFile(profile);
      continue;
    }
    ASSERT_TRUE(fs::exists(profile));
    std::vector<ProfiledModule> modules = ReadProfile(testsupport::ReadFile(profile));
    const ProfiledModule* mine = nullptr;
    for (const ProfiledModule& m : modules) {
      SCOPED_TRACE("module " + m.name);
      ASSERT_EQ(m.count, static_cast<int>(m.procs.size()));
      ASSERT_GT(m.count, 0);
      if (m.name.find("Profiled") != std::string::npos) mine = &m;
      // The initialiser, last, makes no profiling call.
      for (int c : m.procs.back().counts) EXPECT_EQ(c, 0) << m.procs.back().name;
      for (const ProfiledProc& p : m.procs) {
        EXPECT_TRUE(p.code) << p.name;
        for (int w = 0; w < 3; ++w) {
          if (w == level.startWord) continue;
          EXPECT_EQ(p.counts[w], 0) << p.name << " word " << w;
        }
        EXPECT_EQ(p.counts[3], level.ends ? p.counts[level.startWord] : 0) << p.name;
        EXPECT_EQ(p.counts[4], p.counts[5]) << p.name;
        if (!level.nests) {
          EXPECT_EQ(p.counts[4], 0) << p.name;
        }
      }
    }
    ASSERT_NE(mine, nullptr) << "no module Profiled in the profile";
    EXPECT_EQ(mine->count, 7) << "Profiled's five methods, its constructor and its initialiser";
    std::set<std::string> seen;
    for (const ProfiledProc& p : mine->procs) {
      for (const auto& [method, counted] : calls) {
        if (p.name.find(method) == std::string::npos) continue;
        SCOPED_TRACE(p.name);
        seen.insert(method);
        EXPECT_EQ(p.name.find('(') != std::string::npos, level.descriptors);
        EXPECT_EQ(p.counts[level.startWord], counted.first);
        if (counted.second >= 0) {
          EXPECT_EQ(p.counts[4], level.nests ? counted.second : 0);
        } else if (method == "main" && level.nests) {
          EXPECT_GT(p.counts[4], 0);
        }
      }
    }
    EXPECT_EQ(seen.size(), calls.size()) << "methods missing from Profiled's tables";
  }
}

}  // namespace
