// The stand-in host program natc over the shared library: its command
// line, a whole run over the example program, the library's exports and
// failures that come back as messages instead of crashes.
#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;

std::string TempDir(const char* name) {
  std::string dir = std::filesystem::temp_directory_path().string() + "/natc_test_" + name + "_" +
                    std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Natc, CommandLine) {
  RunResult help = Shell(kNatc + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: natc"), std::string::npos);
  EXPECT_EQ(Shell(kNatc).status, 2);
  EXPECT_EQ(Shell(kNatc + " -x Foo.class").status, 2);
  EXPECT_EQ(Shell(kNatc + " /no/such/file.class").status, 2);
  EXPECT_EQ(Shell(kNatc + " -cp /no/such/dir " + NC_SOURCE_DIR + "/README.md").status, 2);
}

TEST(Natc, LibraryExportsExactlySevenFunctions) {
  RunResult nm = Shell(std::string("nm -D --defined-only ") + NC_LIBNATCOMP);
  ASSERT_EQ(nm.status, 0) << nm.out;
  std::vector<std::string> names;
  for (const std::string& line : Lines(nm.out)) names.push_back(line.substr(line.rfind(' ') + 1));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Compile", "EnumerateOBJs", "FinishCompilation", "GetClassName",
                                             "GetErrorMessage", "Initialize", "PrepareToCompile"}));
}

TEST(Natc, CompilesTheCorpusAndListsTheObjectFiles) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  if (!std::filesystem::exists(classes)) GTEST_SKIP() << "no corpus";
  std::string out = TempDir("out");
  RunResult r = Shell(kNatc + " -o " + out + " " + classes);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> lines = Lines(r.out);
  std::string host = "Z:" + out;
  for (char& c : host)
    if (c == '/') c = '\\';
  EXPECT_NE(std::find(lines.begin(), lines.end(), host + "\\shapes\\~Main.obj"), lines.end()) << r.out;
  EXPECT_NE(std::find(lines.begin(), lines.end(), host + "\\e2e\\~Sample$~Inner.obj"), lines.end()) << r.out;
  // Queue order: the class files in path order, as natc hands them over.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], host + "\\e2e\\~Sample$~Inner.obj");  // "$" sorts before "."
  EXPECT_EQ(lines[3], host + "\\e2e\\~Sample.obj");
  EXPECT_EQ(lines[8], host + "\\shapes\\~Square.obj");
  std::filesystem::remove_all(out);
}

// Every call natc traces obeys the level rules: a class that is only named
// is asked FindClass, ClassDepth, ClassFlags and ClassDllName, nothing else.
TEST(Natc, TraceOfAStubClass) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes/Circle.class";
  if (!std::filesystem::exists(classes)) GTEST_SKIP() << "no corpus";
  std::string out = TempDir("trace");
  RunResult r = Shell(kNatc + " -v -o " + out + " " + classes + " " + NC_E2E_CORPUS_DIR + "/ecj14/classes/shapes/Shape.class");
  ASSERT_EQ(r.status, 0) << r.out;
  // java/lang/Class is only named (by Object.getClass()).
  std::string handle;
  std::vector<std::string> calls;
  for (const std::string& line : Lines(r.out)) {
    if (line.rfind("host: FindClass(java/lang/Class) = ", 0) == 0) handle = line.substr(line.rfind(' ') + 1);
    if (!handle.empty() && line.find("(" + handle + ")") != std::string::npos) calls.push_back(line.substr(6, line.find('(') - 6));
    if (!handle.empty() && line.find("(" + handle + ",") != std::string::npos) calls.push_back(line.substr(6, line.find('(') - 6));
  }
  ASSERT_FALSE(handle.empty()) << r.out.substr(0, 2000);
  EXPECT_EQ(calls, (std::vector<std::string>{"ClassDepth", "ClassFlags", "ClassDllName"}));
  std::filesystem::remove_all(out);
}

TEST(Natc, MissingClassFailsWithItsName) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/e2e/Sample.class";
  if (!std::filesystem::exists(classes)) GTEST_SKIP() << "no corpus";
  std::string out = TempDir("missing");
  // Sample's nested classes are not handed over and not on the class path.
  RunResult r = Shell(kNatc + " -o " + out + " " + classes);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("class not found: e2e/Sample$"), std::string::npos) << r.out;
  std::filesystem::remove_all(out);
}

TEST(Natc, BytesThatAreNoClassFile) {
  std::string dir = TempDir("junk");
  {
    std::ofstream f(dir + "/Junk.class", std::ios::binary);
    f << "not a class file at all";
  }
  RunResult r = Shell(kNatc + " -o " + dir + " " + dir + "/Junk.class");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("bytecode parser internal error: could not parse bytecode"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace e2e
