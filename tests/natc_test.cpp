// The stand-in host program natc over the shared library: its command
// line, a whole run over the example program, the library's exports and
// failures that come back as messages instead of crashes.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "natcomp/driver/xcJIT_passes.h"
#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/translate/ControlFlow.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostInputs.h"
#include "platform/host/HostTable.h"
#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;

std::string TempDir(const char* name) {
  return testsupport::MakeTempDir(std::string("natc_test_") + name + "_").string();
}

// The whole text of a file ("" when there is none).
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Natc, CommandLine) {
  RunResult help = Shell(kNatc + " --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: natc"), std::string::npos);
  EXPECT_EQ(Shell(kNatc).status, 2);
  EXPECT_EQ(Shell(kNatc + " -x Foo.class").status, 2);
  EXPECT_EQ(Shell(kNatc + " --dump-ir=iq Foo.class").status, 2);  // q is no dump point
  EXPECT_EQ(Shell(kNatc + " /no/such/file.class").status, 2);
  EXPECT_EQ(Shell(kNatc + " -cp /no/such/dir " + NC_SOURCE_DIR + "/README.md").status, 2);
}

// No class file at all is a usage error with a sentence (before, the
// library's internal failure for an empty queue).
TEST(Natc, NoClassFileIsAUsageError) {
  std::string dir = TempDir("empty");
  std::filesystem::create_directories(dir + "/empty");
  {
    std::ofstream jar(dir + "/empty.jar", std::ios::binary);  // a zip archive without entries
    jar << std::string("PK\x05\x06", 4) << std::string(18, '\0');
  }
  for (const std::string& input : {dir + "/empty", dir + "/empty.jar"}) {
    RunResult r = Shell(kNatc + " -o " + dir + "/out " + input);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("natc: there is no class file in " + input + "\n"), std::string::npos) << r.out;
  }
  std::filesystem::remove_all(dir);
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

// The C interface called out of order, by a fresh load of the library each
// (in a child process): every step's result, then the message recorded.
// Steps: I Initialize, N Initialize with a NULL DLL name, Q with an output
// directory on a drive that does not exist, V with another interface
// version, P PrepareToCompile
// of a valid class, G GetClassName of it, C Compile with natc's host table,
// 0 Compile with a NULL table, H with a table whose slot 7 is empty.
std::string CallSequence(const std::string& steps, const std::vector<std::uint8_t>& cls) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    std::string out;
    void* h = dlopen(NC_LIBNATCOMP, RTLD_NOW | RTLD_LOCAL);
    auto fn = [&](const char* name) { return h != nullptr ? dlsym(h, name) : nullptr; };
    auto init = reinterpret_cast<decltype(&::Initialize)>(fn("Initialize"));
    auto prepare = reinterpret_cast<decltype(&::PrepareToCompile)>(fn("PrepareToCompile"));
    auto compile = reinterpret_cast<decltype(&::Compile)>(fn("Compile"));
    auto name = reinterpret_cast<decltype(&::GetClassName)>(fn("GetClassName"));
    auto message = reinterpret_cast<decltype(&::GetErrorMessage)>(fn("GetErrorMessage"));
    if (init == nullptr || prepare == nullptr || compile == nullptr || name == nullptr || message == nullptr) {
      out = "no library";
    } else {
      host::ClassPath path;
      path.Add(NC_JDK_CLASSES);
      host::Describer describer(std::move(path));
      host::SetDescriber(&describer);
      NatNotifier notifier{[](const char*) {}};
      int top = 0;
      std::string dir = testsupport::MakeTempDir("natc_test_calls_").string();
      std::string winDir = "Z:" + dir;
      for (char step : steps) {
        bool ok = false;
        switch (step) {
          case 'I': ok = init(NATCOMP_VERSION, &top, winDir.c_str(), "natcomp"); break;
          case 'N': ok = init(NATCOMP_VERSION, &top, winDir.c_str(), nullptr); break;
          case 'Q': ok = init(NATCOMP_VERSION, &top, "Q:\\out", "natcomp"); break;
          case 'V': ok = init(NATCOMP_VERSION - 1, &top, winDir.c_str(), "natcomp"); break;
          case 'P': ok = prepare(&notifier, cls.data(), static_cast<std::int32_t>(cls.size())); break;
          case 'G': ok = name(cls.data(), static_cast<std::int32_t>(cls.size())) != nullptr; break;
          case 'C': ok = compile(&host::HostTable()); break;
          case '0': ok = compile(nullptr); break;
          case 'H': {
            NatHostTable holed = host::HostTable();
            holed.ClassDepth = nullptr;
            ok = compile(&holed);
            break;
          }
        }
        out += ok ? '1' : '0';
      }
      const char* m = message();
      out += std::string(" ") + (m != nullptr ? m : "<nil>");
      std::filesystem::remove_all(dir);
    }
    if (write(fds[1], out.data(), out.size()) < 0) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buffer[512];
  for (ssize_t k; (k = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(k));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status)) out += " (child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return out;
}

// Calls out of order get a message that says what the caller did wrong
// (before: "NIL reference at line 141 of xcJIT_import.cpp" and the like),
// and a second Initialize or Compile in one load is refused (before, it
// answered TRUE and every later Compile failed inside).
TEST(Natc, TheCInterfaceCalledOutOfOrder) {
  std::string shape = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes/Shape.class";
  NC_NEED(std::filesystem::exists(shape), "no corpus");
  std::vector<std::uint8_t> cls = FileBytes(shape);
  const std::string notInitialised = ": Initialize has not been called (or did not succeed)";
  const std::string once = ": the library has compiled already; one load serves one compilation";
  const std::pair<const char*, std::string> rows[] = {
      {"IPC", "111 <nil>"},
      {"P", "0 PrepareToCompile" + notInitialised},
      {"C", "0 Compile" + notInitialised},
      {"G", "0 GetClassName" + notInitialised},
      {"IC", "10 Compile: no class was handed over (PrepareToCompile was not called)"},
      {"IP0", "110 Compile: the host table is NULL"},
      {"IPH", "110 Compile: the host table has no procedure in slot 7"},
      {"N", "0 Initialize: the DLL name is NULL"},
      {"NIPC", "0111 Initialize: the DLL name is NULL"},
      {"II", "10 Initialize: the library is initialised already; one load serves one compilation"},
      {"QIPC", "0111 Initialize: the output directory Q:\\out is on drive Q:, which does not exist"},
      {"V", "0 Initialize: interface version 3 is not the library's (4)"},
      {"IPCC", "1110 Compile" + once},
      {"IPCP", "1110 PrepareToCompile" + once},
  };
  for (const auto& [steps, expected] : rows) EXPECT_EQ(CallSequence(steps, cls), expected) << steps;
}

// The object files natc lists are the files written, and only those: the
// library's Windows names come out as Linux paths, and a file that was
// there before and was not written again is not listed.  (A stand-in for
// the library writes the files of the even classes only.)
TEST(Natc, ListsTheObjectFilesWritten) {
  std::string dir = TempDir("written");
  for (const char* name : {"A", "B", "C"}) std::ofstream(dir + "/" + name + ".class") << "bytes";
  std::string out = dir + "/out";
  std::filesystem::create_directories(out + "/p");
  std::ofstream(out + "/p/~C1.obj") << "old";
  RunResult r = Shell("NATC_LIBRARY=" + std::string(NC_FAKE_LIBRARY) + " " + kNatc + " -o " + out + " " + dir +
                      "/A.class " + dir + "/B.class " + dir + "/C.class");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{out + "/p/~C0.obj", out + "/p/~C2.obj"}));
  std::filesystem::remove_all(dir);
}

// An output directory natc cannot make, or whose Windows form (what the
// library is given) leads elsewhere, is a usage error before any class is
// handed over; before, the run went on and the library wrote nothing, or
// wrote into "x/y" for "x\y".  A directory that can be made still is.
TEST(Natc, OutputDirectoryThatCannotBeWritten) {
  std::string dir = TempDir("outdir");
  std::ofstream(dir + "/A.class") << "bytes";
  std::ofstream(dir + "/file") << "not a directory";
  struct Case {
    std::string out;
    const char* reason;
  } const cases[] = {
      {dir + "/file", "Not a directory"},
      {dir + "/file/sub", "Not a directory"},
      {dir + "/x\\y", "its name has no Windows form that leads back to it"},
  };
  const std::string run = "NATC_LIBRARY=" + std::string(NC_FAKE_LIBRARY) + " " + kNatc;
  for (const Case& c : cases) {
    RunResult r = Shell(run + " -o '" + c.out + "' " + dir + "/A.class");
    EXPECT_EQ(r.status, 2) << c.out << "\n" << r.out;
    EXPECT_EQ(r.out, "natc: cannot write object files to " + c.out + ": " + c.reason + "\n") << c.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/x")) << "the Windows form's directory was made";
  RunResult r = Shell(run + " -o " + dir + "/new/out " + dir + "/A.class");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{dir + "/new/out/p/~C0.obj"}));
  std::filesystem::remove_all(dir);
}

// A failed compilation is reported with the file and the class the
// library's message names as the one being compiled (the other class is
// compiled still: the even one writes its object file), or, when no class
// takes the failure, as the compilation's (before, with every file given).
TEST(Natc, CompilationFailuresNameTheFileOfTheClass) {
  std::string dir = TempDir("failed");
  std::ofstream(dir + "/A.class") << "p/C0";
  std::ofstream(dir + "/B.class") << "p/C1";
  const std::string run = "NATC_LIBRARY=" + std::string(NC_FAKE_LIBRARY) + " " + kNatc + " -o " + dir + "/out " +
                          dir + "/A.class " + dir + "/B.class";
  struct Case {
    const char* message;
    std::string expected;
  } const cases[] = {
      {"class not found: q/X (while compiling p/C1)",
       "natc: " + dir + "/B.class: class p/C1: class not found: q/X (while compiling p/C1)\n" + dir +
           "/out/p/~C0.obj\nnatc: 1 of 2 classes failed\n"},
      {"Error #424 in p\\C0.java (line 12)",
       "natc: " + dir + "/A.class: class p/C0: Error #424 in p\\C0.java (line 12)\nnatc: 1 of 2 classes failed; no object file was written\n"},
      {"Internal crash while bytecode compiling: x",
       "natc: the compilation failed: Internal crash while bytecode compiling: x\n"},
      // An internal failure of the translation names the method (before,
      // it was taken as the compilation's and the classes after it were
      // not compiled).
      {"translating p/C1.f(I)I at pc 4: ASSERT(FALSE,100) at line 48 of F.cpp",
       "natc: " + dir + "/B.class: class p/C1: translating p/C1.f(I)I at pc 4: ASSERT(FALSE,100) at line 48 of F.cpp\n" +
           dir + "/out/p/~C0.obj\nnatc: 1 of 2 classes failed\n"},
      {"translating p/C0: NIL reference at line 9 of F.cpp",
       "natc: " + dir + "/A.class: class p/C0: translating p/C0: NIL reference at line 9 of F.cpp\nnatc: 1 of 2 "
       "classes failed; no object file was written\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir + "/out");
    RunResult r = Shell("NATC_FAKE_FAILURE='" + std::string(c.message) + "' " + run);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out, c.expected);
  }
  std::filesystem::remove_all(dir);
}

// natc -o dir/out over the fake library's classes p/A .. p/E (the files
// dir/A.class .. dir/E.class) and the files `more`, with the environment's
// settings given.
RunResult NatcOverFakeClasses(const std::string& dir, const std::string& settings, const std::string& more = "") {
  std::string files;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    std::ofstream(dir + "/" + name + ".class") << "p/" << name;
    files += " " + dir + "/" + name + ".class";
  }
  return Shell(settings + " NATC_LIBRARY=" + std::string(NC_FAKE_LIBRARY) + " " + kNatc + " -o " + dir + "/out" + files +
               more);
}

// Every class that can be compiled is: a class that fails is reported
// with its file and reason, and the classes after it are compiled all the
// same (before, the first failure stopped the whole library, and the
// classes after it were never tried).  The exit status is 1.
TEST(Natc, CompilesEveryClassThatCanBeCompiled) {
  std::string dir = TempDir("every");
  const std::string out = dir + "/out";
  RunResult r = NatcOverFakeClasses(dir, "NATC_FAKE_FAILING='p/B p/D'");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "natc: " + dir + "/B.class: class p/B: the class p/B is not compiled: it fails on purpose",
                              "natc: " + dir + "/D.class: class p/D: the class p/D is not compiled: it fails on purpose",
                              out + "/p/~A.obj", out + "/p/~C.obj", out + "/p/~E.obj", "natc: 2 of 5 classes failed"}));
  for (const char* name : {"B", "D"}) EXPECT_FALSE(std::filesystem::exists(out + "/p/~" + name + ".obj"));
  std::filesystem::remove_all(dir);
}

// A copy of the library that dies while it writes a file leaves no
// temporary file behind: natc removes the temporaries of that process.
// The class it died on is not known, so the compilation fails as a whole
// from there; the classes compiled before stay written.
TEST(Natc, LeavesNoTemporaryFileOfALibraryThatDied) {
  std::string dir = TempDir("died");
  const std::string out = dir + "/out";
  RunResult r = NatcOverFakeClasses(dir, "NATC_FAKE_FAILING=p/B NATC_FAKE_CRASHING=p/D");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "natc: " + dir + "/B.class: class p/B: the class p/B is not compiled: it fails on purpose",
                              "natc: the compilation failed: the library crashed (signal 9)", out + "/p/~A.obj",
                              out + "/p/~C.obj", "natc: 1 of 5 classes failed"}));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(out + "/p")) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"~A.obj", "~C.obj"}));
  std::filesystem::remove_all(dir);
}

// The library ends the process (exit code 9) on a fault it cannot recover
// from: natc says so with the library's message, which names the class
// (before, natc ended without a word).  Compiling in natc's own process the
// end is natc's; in a copy of the library (here a class is handed over
// twice, which natc refuses, so the others are compiled in a copy) natc
// reports the class and compiles the others.
TEST(Natc, ReportsTheEndOfTheProcessByTheLibrary) {
  struct Case {
    const char* name;
    bool twice;  // B.class handed over a second time
    int status;
    std::vector<std::string> lines;  // "@" stands for the folder
  } const cases[] = {
      // The process ends before natc lists the files written (A and B).
      {"in natc's own process",
       false,
       9,
       {"natc: the library ended the process during the compilation: Fault #951 (while compiling p/C)"}},
      {"in a copy of the library",
       true,
       1,
       {"natc: @/B.class: class p/B: PrepareToCompile: the class p/B is handed over twice",
        "natc: @/C.class: class p/C: the library ended the process with exit code 9: Fault #951 (while compiling "
        "p/C)",
        "@/out/p/~A.obj", "@/out/p/~B.obj", "@/out/p/~D.obj", "@/out/p/~E.obj", "natc: 2 of 6 classes failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = TempDir("exiting");
    RunResult r = NatcOverFakeClasses(dir, "NATC_FAKE_EXITING=p/C", c.twice ? " " + dir + "/B.class" : "");
    EXPECT_EQ(r.status, c.status) << r.out;
    std::vector<std::string> expected;
    for (std::string line : c.lines) {
      for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, dir);
      expected.push_back(line);
    }
    std::vector<std::string> lines = Lines(r.out);
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    for (const char* name : {"A", "B"}) EXPECT_TRUE(std::filesystem::exists(dir + "/out/p/~" + name + ".obj"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/p/~C.obj"));
    std::filesystem::remove_all(dir);
  }
}

// Through the library, classes that fail while they are translated (javac's
// finally code copied into each exit, which the translation refuses) among
// classes that are compiled and a file that is no class: each failure
// names its file and class, every other class is compiled (before, the
// first failure of a translation was taken as the whole compilation's and
// the classes after it were not compiled), the status is 1 and no
// temporary file is left.
TEST(Natc, TranslationFailuresNameTheirClassAndTheOthersAreCompiled) {
  const std::string classes = std::string(NC_PROGRAMS_DIR) + "/javac8/classes/programs";
  NC_NEED(std::filesystem::exists(classes + "/Inventory.class"), "no program corpus");
  std::string dir = TempDir("translation");
  std::filesystem::create_directories(dir + "/in");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(classes)) {
    if (entry.path().extension() != ".class") continue;
    std::filesystem::copy_file(entry.path(), dir + "/in/" + entry.path().filename().string());
    names.push_back(entry.path().stem());
  }
  std::ofstream(dir + "/in/Junk.class") << "not a class file";
  const std::string out = dir + "/out";
  RunResult r = Shell(kNatc + " -o " + out + " " + dir + "/in");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("natc: " + dir + "/in/Junk.class: "), std::string::npos) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  std::size_t failed = 1, translating = 0, written = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string failure = "natc: " + dir + "/in/" + name + ".class: class programs/" + name + ": ";
    std::size_t at = r.out.find(failure);
    // The object file's name has '~' before each capital.
    std::string object = out + "/programs/";
    for (char c : name) object += std::string(std::isupper(static_cast<unsigned char>(c)) ? "~" : "") + c;
    object += ".obj";
    const bool listed = std::find(lines.begin(), lines.end(), object) != lines.end();
    EXPECT_NE(at == std::string::npos, !listed) << r.out;
    EXPECT_EQ(listed, std::filesystem::exists(object));
    if (at != std::string::npos) {
      ++failed;
      if (r.out.compare(at + failure.size(), 12, "translating ") == 0) {
        ++translating;
        // A refusal reads as its reason, without the compiler's own source place.
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_EQ(line.find(" at line "), std::string::npos) << line;
      }
    } else {
      ++written;
    }
  }
  EXPECT_GE(translating, 1u) << r.out;
  EXPECT_GE(written, 3u) << r.out;
  EXPECT_NE(r.out.find("natc: " + std::to_string(failed) + " of " + std::to_string(names.size() + 1) +
                       " classes failed\n"),
            std::string::npos)
      << r.out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
    EXPECT_FALSE(entry.path().filename().string().starts_with("xtmp_")) << entry.path();
  std::filesystem::remove_all(dir);
}

// The same through the library: a class that cannot be compiled (its
// nested classes are missing) among classes that can; and a class refused
// when it is handed over, whose neighbours are compiled too.
TEST(Natc, TheLibraryCompilesTheClassesBesideAFailedOne) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(classes + "/e2e/Sample.class"), "no corpus");
  std::string dir = TempDir("beside");
  std::ofstream(dir + "/Junk.class") << "not a class file";
  const std::string circle = classes + "/shapes/Circle.class", shape = classes + "/shapes/Shape.class";
  struct Row {
    std::string failing;
    const char* reason;
  } const rows[] = {
      {classes + "/e2e/Sample.class", "class e2e/Sample: class not found: e2e/Sample$"},
      {dir + "/Junk.class", "bytecode parser internal error: could not parse bytecode: False magic number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.failing);
    std::filesystem::remove_all(dir + "/out");
    RunResult r = Shell(kNatc + " -o " + dir + "/out " + circle + " '" + row.failing + "' " + shape);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("natc: " + row.failing + ": " + row.reason), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("natc: 1 of 3 classes failed\n"), std::string::npos) << r.out;
    for (const char* name : {"Circle", "Shape"}) {
      std::string obj = dir + "/out/shapes/~" + name + ".obj";
      EXPECT_TRUE(std::filesystem::exists(obj)) << r.out;
      EXPECT_NE(r.out.find(obj + "\n"), std::string::npos) << r.out;
    }
  }
  std::filesystem::remove_all(dir);
}

// The object files written, as natc lists them: each one exists.
std::vector<std::string> ExistingObjectFiles(const std::string& out, const std::vector<std::string>& names) {
  std::vector<std::string> existing;
  for (const std::string& n : names)
    if (std::filesystem::exists(out + "/" + n)) existing.push_back(out + "/" + n);
  return existing;
}

TEST(Natc, CompilesTheCorpus) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(classes), "no corpus");
  std::string out = TempDir("out");
  RunResult r = Shell(kNatc + " -o " + out + " " + classes);
  ASSERT_EQ(r.status, 0) << r.out;
  for (const std::string& line : Lines(r.out)) {
    EXPECT_EQ(line.rfind(out + "/", 0), 0u) << line;
    EXPECT_TRUE(std::filesystem::exists(line)) << line;
  }
  std::filesystem::remove_all(out);
}

// The dump switches reach the library through the environment, which
// refuses a letter that natc would have refused.
TEST(Natc, DumpSwitches) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(classes), "the corpus was not built (ecj missing at build time)");
  std::string out = TempDir("dump");
  RunResult ok = Shell(kNatc + " --dump-ir='*' --verify-ir -o " + out + " " + classes + " 2>&1");
  EXPECT_EQ(ok.status, 0) << ok.out;
  RunResult bad = Shell("NATCOMP_DUMP_IR=q " + kNatc + " -o " + out + " " + classes + " 2>&1");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("NATCOMP_DUMP_IR"), std::string::npos) << bad.out;
  // An entry of the pass list by name: the point after it, in every
  // procedure, and no other.
  RunResult named = Shell(kNatc + " --dump-ir=ConvertToSSA,FindLoops2 -o " + out + " " + classes + " 2>&1 >/dev/null");
  EXPECT_EQ(named.status, 0) << named.out;
  std::size_t ssa = 0, loops = 0, other = 0;
  for (const std::string& line : Lines(named.out)) {
    if (line.rfind("== ", 0) != 0) continue;
    if (line.ends_with(" after ConvertToSSA")) ++ssa;
    else if (line.ends_with(" after FindLoops2")) ++loops;
    else ++other;
  }
  EXPECT_GT(ssa, 0u);
  EXPECT_EQ(ssa, loops);
  EXPECT_EQ(other, 0u);
  RunResult unknown = Shell(kNatc + " --dump-ir=ConvertToSsa -o " + out + " " + classes + " 2>&1");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.out.find("'ConvertToSsa' is no entry of the pass list"), std::string::npos) << unknown.out;
  std::filesystem::remove_all(out);
}

// The optimiser's equations and the message switch reach the library
// through the environment; an equation that no module declared, or an item
// without a value, is refused by its name.
TEST(Natc, EquationsAndMessagesSwitches) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(classes), "no corpus");
  std::string out = TempDir("equations");
  RunResult ok = Shell(kNatc + " --equations='MAXOPNS_4UNROLL=40;INLINELIMIT=7;' --messages -o " + out + " " +
                       classes + " 2>&1");
  EXPECT_EQ(ok.status, 0) << ok.out;
  for (const char* item : {"NOSUCHEQUATION=1;", "MAXOPNS_4UNROLL;"}) {
    RunResult bad = Shell(kNatc + " --equations='" + item + "' -o " + out + " " + classes + " 2>&1");
    EXPECT_EQ(bad.status, 1) << item;
    std::string name = std::string(item).substr(0, std::string(item).find_first_of("=;"));
    EXPECT_NE(bad.out.find(name), std::string::npos) << bad.out;
  }
  std::filesystem::remove_all(out);
}

// Repeated --options and --equations add to each other and to the
// library's variables, in the order given: a later list wins for a name it
// sets again, and the others stay (GENASM+ of the first list still writes
// assembler text after a second list of other options).  An option list
// that does not end in a sign cannot be joined to another and is refused.
TEST(Natc, RepeatedOptionsAndEquationsAreMerged) {
  std::string shapes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes";
  NC_NEED(std::filesystem::exists(shapes + "/Circle.class"), "no corpus");
  const std::string classes = shapes + "/Circle.class " + shapes + "/Shape.class";
  struct Row {
    const char* environment;  // before natc
    const char* switches;
    int status;
    bool assembler;      // Circle's assembler text written (GENASM on)
    const char* named;   // in the refusal
  };
  const Row rows[] = {
      {"", "--options=GENASM+ --options=NOOPTIMIZE+SPACE+", 0, true, ""},
      {"", "--options=NOOPTIMIZE+ --options=GENASM+", 0, true, ""},
      {"", "--options=GENASM+ --options=GENASM-", 0, false, ""},
      {"", "--options=GENASM+ --options=", 0, true, ""},
      {"NATCOMP_OPTIONS=GENASM+", "--options=NOOPTIMIZE+", 0, true, ""},
      {"NATCOMP_OPTIONS=GENASM+", "--options=GENASM-", 0, false, ""},
      {"NATCOMP_OPTIONS=NOOPTIMIZE+", "", 0, false, ""},
      {"", "--options=GENASM+ --options=SPACE", 2, false, "--options=SPACE: every name needs + or - after it"},
      {"NATCOMP_OPTIONS=SPACE", "--options=GENASM+", 2, false, "NATCOMP_OPTIONS=SPACE cannot be followed by --options"},
      // The second list is applied after the first, which ends without ';'.
      {"", "--equations=MAXOPNS_4UNROLL=40 --equations=NOSUCHEQUATION=1", 1, false, "NOSUCHEQUATION"},
      {"", "'--equations=NOSUCHEQUATION=1;' '--equations=MAXOPNS_4UNROLL=40;'", 1, false, "NOSUCHEQUATION"},
      {"NATCOMP_EQUATIONS=NOSUCHEQUATION=1", "'--equations=MAXOPNS_4UNROLL=40;'", 1, false, "NOSUCHEQUATION"},
      {"NATCOMP_EQUATIONS=MAXOPNS_4UNROLL=40", "'--equations=INLINELIMIT=7;' --equations=", 0, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.environment) + " natc " + row.switches);
    std::string dir = TempDir("merge");
    RunResult r = Shell("cd " + dir + " && " + row.environment + " " + kNatc + " " + row.switches + " -o " + dir +
                        "/out " + classes + " 2>&1");
    EXPECT_EQ(r.status, row.status) << r.out;
    EXPECT_EQ(std::filesystem::exists(dir + "/shapes/Circle.asm"), row.assembler) << r.out;
    // natc lists the files written: the assembler text too.
    if (row.status == 0) {
      EXPECT_EQ(r.out.find(dir + "/shapes/Circle.asm\n") != std::string::npos, row.assembler) << r.out;
    }
    if (row.named[0] != '\0') {
      EXPECT_NE(r.out.find(row.named), std::string::npos) << r.out;
    }
    std::filesystem::remove_all(dir);
  }
}

// --command runs module commands by name after the last class, in the order
// given (tcfStat.showStatistic prints on standard output); a name no module
// registered fails the run with a message naming it.
TEST(Natc, CommandSwitch) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes";
  NC_NEED(std::filesystem::exists(classes), "no corpus");
  std::string out = TempDir("command");
  RunResult plain = Shell(kNatc + " -o " + out + " " + classes + " 2>&1");
  ASSERT_EQ(plain.status, 0) << plain.out;
  RunResult ok = Shell(kNatc + " --command=pcMix.gc --command=tcfStat.showStatistic --command=pcSafe.gc -o " +
                       out + " " + classes + " 2>&1");
  EXPECT_EQ(ok.status, 0) << ok.out;
  EXPECT_GT(ok.out.size(), plain.out.size()) << ok.out;
  RunResult bad = Shell(kNatc + " --command=pcMix.gc --command=pcMix.noSuchCommand -o " + out + " " + classes +
                        " 2>&1");
  EXPECT_EQ(bad.status, 1) << bad.out;
  EXPECT_NE(bad.out.find("pcMix.noSuchCommand"), std::string::npos) << bad.out;
  std::filesystem::remove_all(out);
}

// Every module command reachable only by its name runs through natc after
// the last class: the platform description, the mode names' reset, the
// label counter, the annotation check, the scanner's commands and the
// symbol-file writer (which writes a symbol file for every module below
// the current directory).  The scanner's commands that need a symbol queue
// or a source file stop with an internal failure that names the scanner.
TEST(Natc, ModuleCommandsOfEveryModule) {
  std::string shapes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes";
  NC_NEED(std::filesystem::exists(shapes + "/Circle.class"), "no corpus");
  struct Row {
    const char* commands;
    int status;
    const char* named;  // in the output
  };
  const Row rows[] = {
      {"--command=xmPlatform.Declare", 0, ""},
      {"--command=pcVisIR.Ini", 0, ""},
      {"--command=opIO.printLabel --command=opIO.printLabel", 0, ""},
      {"--command=pcJCA.JCACheck", 0, ""},
      {"--command=jvS.DeclareOptions --command=jvS.string_init --command=jvS.DropStack", 0, ""},
      {"--command=jvS.Lookahead --command=jvS.UndoAll --command=jvS.DropLook", 0, ""},
      {"--command=jvS.exi", 0, ""},
      {"--command=jvS.UndoAll", 1, "jvS.cpp"},  // no symbol looked ahead
      {"--command=jvS.read_all", 1, "jvS.cpp"},  // no source file
      {"--command=jbcFront.WriteSyms", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.commands);
    std::string dir = TempDir("module_commands");
    RunResult r = Shell("cd " + dir + " && " + kNatc + " " + row.commands + " -o " + dir + "/out " + shapes + " 2>&1");
    EXPECT_EQ(r.status, row.status) << r.out;
    if (row.named[0] != '\0') {
      EXPECT_NE(r.out.find(row.named), std::string::npos) << r.out;
    }
    if (row.status == 0) {
      EXPECT_TRUE(std::filesystem::exists(dir + "/out/shapes/~Circle.obj")) << r.out;
    }
    std::filesystem::remove_all(dir);
  }
  // Each class's symbol file names its module.
  std::string dir = TempDir("write_syms");
  RunResult r = Shell("cd " + dir + " && " + kNatc + " --command=jbcFront.WriteSyms -o " + dir + "/out " + shapes +
                      " 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* name : {"Circle", "Shape", "Main"}) {
    std::ifstream sym(dir + "/shapes/~" + name + ".sym", std::ios::binary);
    ASSERT_TRUE(sym.good()) << name << "\n" << r.out;
    std::string bytes((std::istreambuf_iterator<char>(sym)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("shapes/") + name + '\0'), std::string::npos) << name;
  }
  std::filesystem::remove_all(dir);
}

// CLEANSTACKFRAME, off by default, decides how a procedure's prologue makes
// its local area: moving ESP down, or pushing zeros from a cleared EAX (or
// PUSH 0 for one word).  The default gives the text of CLEANSTACKFRAME-.
TEST(Natc, CleanStackFrameOptionShapesThePrologue) {
  std::string shapes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes";
  NC_NEED(std::filesystem::exists(shapes + "/Circle.class"), "no corpus");
  auto text = [&](const char* options) {
    std::string dir = TempDir("clean_frame");
    RunResult r = Shell("cd " + dir + " && " + kNatc + " --options=GENASM+" + options + " -o " + dir + "/out " +
                        shapes + "/Circle.class " + shapes + "/Shape.class 2>&1");
    EXPECT_EQ(r.status, 0) << options << "\n" << r.out;
    std::ifstream in(dir + "/shapes/Circle.asm");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove_all(dir);
    return lines;
  };
  std::vector<std::string> plain = text(""), off = text("CLEANSTACKFRAME-"), on = text("CLEANSTACKFRAME+");
  EXPECT_EQ(plain, off);
  // The lines of a procedure after its label, up to the first that makes
  // no frame.
  auto prologue = [](const std::vector<std::string>& lines, const std::string& label) {
    std::vector<std::string> out;
    auto at = std::find(lines.begin(), lines.end(), label + ":");
    if (at == lines.end()) return out;
    for (++at; at != lines.end(); ++at) {
      bool frame = at->rfind("\taddl\t$-", 0) == 0 || *at == "\tsubl\t%eax, %eax" || *at == "\tpushl\t%eax" ||
                   *at == "\tpushl\t$0";
      if (!frame) break;
      out.push_back(*at);
    }
    return out;
  };
  const std::string area = "_2shapes_Circle_area";
  std::vector<std::string> moved = prologue(off, area), cleared = prologue(on, area);
  ASSERT_EQ(moved.size(), 1u) << "no local area to compare";
  int bytes = std::stoi(moved[0].substr(moved[0].find('-') + 1));
  ASSERT_GT(bytes, 8);
  ASSERT_LE(bytes, 32);  // zeroed by single pushes
  std::vector<std::string> want = {"\tsubl\t%eax, %eax"};
  want.insert(want.end(), static_cast<std::size_t>(bytes / 4), "\tpushl\t%eax");
  EXPECT_EQ(cleared, want);
  // The body after the prologue is the same.
  auto body = [&](const std::vector<std::string>& lines, std::size_t skip) {
    auto at = std::find(lines.begin(), lines.end(), area + ":") + 1 + static_cast<std::ptrdiff_t>(skip);
    auto end = std::find(at, lines.end(), "# -- " + area);
    return std::vector<std::string>(at, end);
  };
  EXPECT_EQ(body(on, cleared.size()), body(off, moved.size()));
}

// Naming the assembler-text format through OBJFMT, in any case, gives the
// text GENASM+ gives (before, natc crashed printing binary segments and
// left a temporary file behind); OBJFMT=omf writes the object file.
TEST(Natc, AssemblerFormatByEquation) {
  std::string shapes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes";
  NC_NEED(std::filesystem::exists(shapes + "/Circle.class"), "no corpus");
  const std::string classes = shapes + "/Circle.class " + shapes + "/Shape.class";
  // Every file natc left below dir, with its contents.
  auto run = [&](const std::string& switches) {
    std::string dir = TempDir("objfmt");
    RunResult r = Shell("cd " + dir + " && " + kNatc + " " + switches + " -o " + dir + "/out " + classes + " 2>&1");
    EXPECT_EQ(r.status, 0) << switches << "\n" << r.out;
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      files[std::filesystem::relative(e.path(), dir).string()] =
          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(dir);
    return files;
  };
  const auto genasm = run("--options=GENASM+");
  ASSERT_EQ(genasm.count("shapes/Circle.asm"), 1u);
  for (const char* switches : {"'--equations=OBJFMT=asm;'", "'--equations=OBJFMT=ASM;'",
                               "--options=GENASM- '--equations=OBJFMT=Asm;'"}) {
    SCOPED_TRACE(switches);
    auto files = run(switches);
    for (const auto& [name, bytes] : files) EXPECT_EQ(name.find("xtmp"), std::string::npos) << name;
    EXPECT_EQ(files, genasm);
  }
  auto omf = run("'--equations=OBJFMT=omf;'");
  EXPECT_EQ(omf.count("out/shapes/~Circle.obj"), 1u);
  EXPECT_EQ(omf.count("shapes/Circle.asm"), 0u);
}

// Every call natc traces obeys the level rules: a class that is only named
// is asked FindClass, ClassDepth, ClassFlags and ClassDllName, nothing else.
TEST(Natc, TraceOfAStubClass) {
  std::string classes = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes/Circle.class";
  NC_NEED(std::filesystem::exists(classes), "no corpus");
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
  NC_NEED(std::filesystem::exists(classes), "no corpus");
  std::string out = TempDir("missing");
  // Sample's nested classes are not handed over and not on the class path.
  RunResult r = Shell(kNatc + " -o " + out + " " + classes);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("natc: " + classes + ": class e2e/Sample: class not found: e2e/Sample$"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" (while compiling e2e/Sample)"), std::string::npos) << r.out;

  // On the class path, but damaged: natc says where and why (before, the
  // library's "class not found" was all there was).
  std::string cp = TempDir("damaged");
  std::filesystem::create_directories(cp + "/e2e");
  std::vector<std::uint8_t> inner = FileBytes(std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/e2e/Sample$Inner.class");
  std::ofstream(cp + "/e2e/Sample$Inner.class", std::ios::binary).write(reinterpret_cast<const char*>(inner.data()), 40);
  r = Shell(kNatc + " -o " + out + " -cp " + cp + " '" + classes + "'");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("natc: e2e/Sample$Inner cannot be described: " + cp + "/e2e/Sample$Inner.class: truncated class file"),
            std::string::npos)
      << r.out;
  std::filesystem::remove_all(cp);
  std::filesystem::remove_all(out);
}

// `make run`: natc on the bundled example program, as tools/run-main.sh
// runs it, lists one object file per class and nothing else.
TEST(Natc, RunsTheExampleProgram) {
  std::string classes = NC_EXAMPLE_CLASSES;
  NC_NEED(std::filesystem::exists(classes + "/shapes/Main.class"), "example not built");
  std::string out = TempDir("example");
  RunResult r = Shell(kNatc + " -o " + out + " " + classes);
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> names;
  for (const char* name : {"Circle", "Main", "Rectangle", "Shape", "Square"})
    names.push_back(std::string("shapes/~") + name + ".obj");
  EXPECT_EQ(Lines(r.out), ExistingObjectFiles(out, names));
  std::filesystem::remove_all(out);
}

// The same compilation in process: when translation would start, each
// class of the example has been built from its bytecode by the front end
// with every member of its class file, and prepared (inheritance level,
// virtual slots).
class ExampleInProcess : public InProcessLibrary {};

struct SeenClass {
  std::string name;
  bool prepared = false;
  std::int32_t level = -1, slots = -1;
  std::size_t instanceFields = 0, instanceMethods = 0, statics = 0;
  bool slotsInRange = true;
};
std::vector<SeenClass>* seenClasses = nullptr;

void RecordClass(std::int32_t m) {
  pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
  pcK::struct_rec* rec = JUtil::ModuleClassType(module);
  SeenClass c;
  c.name = std::string(module->name->Text());
  c.prepared = (rec->flags & ExtraPass::kPrepared) != 0;
  c.level = rec->len;
  c.slots = rec->extent;
  for (pcK::object_rec* f = rec->members; f != nullptr; f = f->next) ++c.instanceFields;
  for (pcK::object_rec* p = rec->locals; p != nullptr; p = p->next) {
    if ((p->tags & 0x08000000u) == 0) ++c.instanceMethods;  // not copied from an interface
    c.slotsInRange &= p->type->len >= -1 && p->type->len < rec->extent;
  }
  for (pcK::object_rec* o = module->type->members; o != nullptr; o = o->next)
    c.statics += o->mode == pcK::ob_var || o->mode == pcK::ob_proc;
  seenClasses->push_back(c);
  // The class's methods are translated, as the code generator needs them.
  ControlFlow::TranslateClass(m);
}

TEST_F(ExampleInProcess, EveryClassIsLoadedAndPreparedByTheFrontEnd) {
  std::string classes = NC_EXAMPLE_CLASSES;
  NC_NEED(std::filesystem::exists(classes + "/shapes/Main.class") &&
              std::filesystem::exists(std::string(NC_JDK_CLASSES) + "/java/lang/Object.class"),
          "example or JDK classes not built");
  host::ClassPath path;
  ASSERT_TRUE(path.Add(NC_JDK_CLASSES));
  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  std::vector<host::ClassSource> sources;
  std::vector<std::string> problems;
  host::ListClassSources(classes, sources, problems);
  ASSERT_TRUE(problems.empty());
  std::vector<std::vector<std::uint8_t>> files(sources.size());
  std::string reason;
  for (std::size_t i = 0; i < sources.size(); ++i) ASSERT_TRUE(host::ReadClassSource(sources[i], files[i], reason));
  NatNotifier notifier{[](const char*) {}};
  for (const auto& bytes : files)
    ASSERT_TRUE(xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size())));

  std::vector<SeenClass> seen;
  seenClasses = &seen;
  bool compiled = CompileTranslatingWith(RecordClass);
  seenClasses = nullptr;
  host::SetDescriber(nullptr);
  ASSERT_TRUE(compiled) << xcJIT::GetErrorMessage();
  EXPECT_EQ(xcJIT::GetErrorMessage(), nullptr);

  ASSERT_EQ(seen.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<host::ClassFile> file = host::ReadClassFile(files[i]);
    ASSERT_TRUE(file.has_value());
    const SeenClass& c = seen[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, file->name);
    EXPECT_TRUE(c.prepared);
    EXPECT_EQ(c.level, c.name == "shapes/Square" ? 3 : c.name == "shapes/Main" || c.name == "shapes/Shape" ? 1 : 2);
    EXPECT_GE(c.slots, 5);  // at least java/lang/Object's
    EXPECT_TRUE(c.slotsInRange);
    std::size_t fields = 0, methods = 0, statics = 0;
    for (const host::Member& f : file->fields) ((f.flags & host::kAccStatic) != 0 ? statics : fields)++;
    for (const host::Member& m : file->methods) ((m.flags & host::kAccStatic) != 0 ? statics : methods)++;
    EXPECT_EQ(c.instanceFields, fields);
    EXPECT_EQ(c.instanceMethods, methods);
    EXPECT_EQ(c.statics, statics);
  }
}

TEST(Natc, BytesThatAreNoClassFile) {
  std::string dir = TempDir("junk");
  {
    std::ofstream f(dir + "/Junk.class", std::ios::binary);
    f << "not a class file at all";
  }
  RunResult r = Shell(kNatc + " -o " + dir + " " + dir + "/Junk.class");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("natc: " + dir + "/Junk.class: bytecode parser internal error: could not parse bytecode: "
                       "False magic number : 0x6E6F7420\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("natc: 1 of 1 class failed; no object file was written"), std::string::npos) << r.out;
  std::filesystem::remove_all(dir);
}

// A jar of Debian's, compiled by javac, whose classes use invokedynamic: each
// refused class is named with the library's reason (which the library keeps
// only for the first), and the others are still handed over.  The refusals
// come first, as the classes are handed over; the classes that fail while
// they are compiled follow, each named with its reason too.  The jar is cut
// down to its classes that use invokedynamic (they name the lambda
// factory) and five others: natc compiles every class it can, and the whole
// jar would take minutes under the sanitizers.
TEST(Natc, EveryRefusedClassOfAJarIsNamedWithItsReason) {
  const std::string whole = "/usr/share/java/commons-lang3.jar";
  ASSERT_TRUE(std::filesystem::exists(whole)) << "install libcommons-lang3-java (tools/install-deps.sh)";
  const std::string dir = TempDir("indy");
  const std::string jar = dir + "/subset.jar";
  const std::string factory = "java/lang/invoke/LambdaMetafactory";
  RunResult cut = Shell("cd " + dir + " && unzip -q " + whole + " 'org/*' && { grep -rl --include='*.class' " + factory +
                        " org | sort; grep -rL --include='*.class' " + factory + " org | sort | head -5; } > list && zip -q " +
                        jar + " -@ < list");
  ASSERT_EQ(cut.status, 0) << cut.out;
  RunResult r = Shell(kNatc + " -o " + TempDir("indy-out") + " " + jar);
  EXPECT_EQ(r.status, 1) << r.out.substr(0, 2000);
  std::size_t refused = 0, atHandover = 0;
  bool compiling = false;
  for (const std::string& line : Lines(r.out)) {
    if (line.rfind("natc: " + jar + ", entry ", 0) != 0) continue;
    ++refused;
    // natc: JAR, entry p/C.class: class p/C: bytecode parser ...: Illegal constant type : 18
    std::string entry = line.substr(6 + jar.size() + 8, line.find(".class: ") - (6 + jar.size() + 8));
    EXPECT_NE(line.find(".class: class " + entry + ": "), std::string::npos) << line;
    const bool parse = line.find(".class: class " + entry + ": bytecode parser internal error: could not parse "
                                 "bytecode: Illegal constant type : ") != std::string::npos;
    EXPECT_FALSE(parse && compiling) << line;
    compiling = compiling || !parse;
    if (parse) ++atHandover;
  }
  EXPECT_GT(atHandover, 10u);
  EXPECT_NE(r.out.find("natc: " + std::to_string(refused) + " of "), std::string::npos) << r.out.substr(0, 2000);
}

// Classes of JDK modules other than java.base are described too: every
// Java SE module is extracted at build time (NATC_JDK_MODULES names more).
TEST(Natc, DescribesClassesOfOtherJdkModules) {
  std::string cls = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/e2e/Logs.class";
  NC_NEED(std::filesystem::exists(cls), "the end-to-end corpus: " << cls);
  RunResult r = Shell(kNatc + " -v -o " + TempDir("logs") + " " + cls);
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("host: FindClass(java/util/logging/Logger) = "), std::string::npos);
  EXPECT_EQ(r.out.find("host: FindClass(java/util/logging/Logger) = 0\n"), std::string::npos);
}

// Every call of a java.lang.Math method of the intrinsic table becomes its
// operation at the call site, whichever way Math reaches the compiler:
// described from the JDK, from a class directory on -cp (before the JDK),
// or handed over with the program.  The assembler text shows the x87's own instruction
// (fsqrt, fabs) or the run-time routine of the operation (JR_pow,
// JR_floor, ...), never a call of such a Math method.  Math.max, which is
// no intrinsic, stays a call, and so do sin, cos, tan, atan and log, whose
// x87 instructions do not give java's values (fsin of 1e20 is 1e20).
TEST(Natc, MathIntrinsicsBecomeTheirOperationWhereverMathComesFrom) {
  NC_NEED(Shell("command -v ecj").status == 0, "ecj");
  const std::string dir = TempDir("intrinsics");
  {
    std::ofstream user(dir + "/M.java");
    user << "public class M {\n"
            "  static double f(double x, double y, int i) {\n"
            "    return Math.sqrt(x) + Math.abs(x) + Math.sin(x) + Math.cos(x) + Math.tan(x) + Math.atan(x)\n"
            "        + Math.log(x) + Math.exp(x) + Math.pow(x, y) + Math.floor(x) + Math.ceil(y) + Math.abs(i)\n"
            "        + Math.max(x, y);\n"
            "  }\n"
            "}\n";
    std::filesystem::create_directories(dir + "/lib/java/lang");
    std::ofstream math(dir + "/lib/java/lang/Math.java");
    math << "package java.lang;\n"
            "public final class Math {\n"
            "  public static native double sqrt(double a);\n"
            "  public static native double sin(double a);\n"
            "  public static native double cos(double a);\n"
            "  public static native double tan(double a);\n"
            "  public static native double atan(double a);\n"
            "  public static native double log(double a);\n"
            "  public static native double exp(double a);\n"
            "  public static native double pow(double a, double b);\n"
            "  public static native double floor(double a);\n"
            "  public static native double ceil(double a);\n"
            "  public static double abs(double a) { return a <= 0.0 ? 0.0 - a : a; }\n"
            "  public static int abs(int a) { return a < 0 ? -a : a; }\n"
            "  public static double max(double a, double b) { return a >= b ? a : b; }\n"
            "}\n";
  }
  RunResult built = Shell("cd " + dir + " && ecj -1.4 -nowarn -d classes M.java && ecj -1.4 -nowarn -d lib-classes " +
                          "lib/java/lang/Math.java 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;
  struct Row {
    const char* way;
    std::string switches;  // before the program's class
  };
  const Row rows[] = {
      {"the JDK", ""},
      {"-cp", "-cp " + dir + "/lib-classes"},
      {"handed over", dir + "/lib-classes/java/lang/Math.class"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.way);
    const std::string out = dir + "/" + std::to_string(&row - rows);
    std::filesystem::create_directories(out);
    RunResult r = Shell("cd " + out + " && " + kNatc + " --options=GENASM+ " + row.switches + " " + dir +
                        "/classes/M.class 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string text = FileText(out + "/M.asm");
    ASSERT_FALSE(text.empty()) << r.out;
    for (const char* shown : {"\tfsqrt", "\tfabs", "JR_exp", "JR_pow", "JR_floor", "JR_ceil",
                              "call\t_3java_lang_Math_max", "call\t_3java_lang_Math_sin", "call\t_3java_lang_Math_cos",
                              "call\t_3java_lang_Math_tan", "call\t_3java_lang_Math_atan", "call\t_3java_lang_Math_log"})
      EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    for (const char* absent : {"_3java_lang_Math_sqrt", "_3java_lang_Math_abs", "_3java_lang_Math_pow",
                               "_3java_lang_Math_floor", "\tfsin", "\tfcos", "\tfptan", "\tfpatan", "\tfyl2x"})
      EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
  }
  std::filesystem::remove_all(dir);
}

// An int that lives across a floating compare is kept out of EAX, where
// fnstsw puts the status word the compare's branch reads: the loop's
// counter that is returned after it, a call's result kept for later, the
// count of escape-time iterations.  No such method saves and restores EAX
// around its compare.
TEST(Natc, IntsLivingAcrossFloatComparesStayOutOfEax) {
  NC_NEED(Shell("command -v ecj").status == 0, "ecj");
  const std::string dir = TempDir("status-word");
  std::ofstream(dir + "/K.java") << "public class K {\n"
                                    "  static int counted(double a, double b, int n) {\n"
                                    "    int k = 0;\n"
                                    "    for (int i = 0; i < n; i++) if (a * i < b) k++;\n"
                                    "    return k;\n"
                                    "  }\n"
                                    "  static int step(int x) { return x * 3 + 1; }\n"
                                    "  static int called(double a, double b, int x) {\n"
                                    "    int y = step(x);\n"
                                    "    if (a < b) y = y + 5;\n"
                                    "    return y * 2;\n"
                                    "  }\n"
                                    "  static int escapes(double cr, double ci, int limit) {\n"
                                    "    double zr = 0, zi = 0;\n"
                                    "    int k = 0;\n"
                                    "    while (k < limit && zr * zr + zi * zi <= 4.0) {\n"
                                    "      double t = zr * zr - zi * zi + cr;\n"
                                    "      zi = 2 * zr * zi + ci;\n"
                                    "      zr = t;\n"
                                    "      k++;\n"
                                    "    }\n"
                                    "    return k;\n"
                                    "  }\n"
                                    "}\n";
  RunResult built = Shell("cd " + dir + " && ecj -1.4 -nowarn -d classes K.java 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;
  RunResult r = Shell("cd " + dir + " && " + kNatc + " --options=GENASM+ classes/K.class 2>&1");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string text = FileText(dir + "/K.asm");
  for (const char* method : {"counted", "called", "escapes"}) {
    SCOPED_TRACE(method);
    const std::string label = std::string("_3K_") + method + ":";
    std::size_t from = text.find(label), to = text.find(std::string("# -- _3K_") + method);
    ASSERT_NE(from, std::string::npos) << text;
    ASSERT_NE(to, std::string::npos) << text;
    const std::string code = text.substr(from, to - from);
    EXPECT_NE(code.find("\tfnstsw\t%ax"), std::string::npos) << code;
    EXPECT_EQ(code.find("\tpushl\t%eax"), std::string::npos) << code;
    EXPECT_EQ(code.find("\tpopl\t%eax"), std::string::npos) << code;
  }
  std::filesystem::remove_all(dir);
}

// A warning of class preparation names the member and its place under
// --messages (a method whose result type differs from the one it seems to
// override: javac's covariant result); it once came with neither.
TEST(Natc, PreparationWarningsNameTheMemberAndItsPlace) {
  NC_NEED(Shell("command -v javac").status == 0, "javac");
  std::string dir = TempDir("warning");
  std::filesystem::create_directories(dir + "/src/r");
  std::ofstream(dir + "/src/r/A.java") << "package r; public class A { public Object get() { return null; } }\n";
  std::ofstream(dir + "/src/r/B.java") << "package r; public class B extends A {\n  public String get() { return \"x\"; }\n}\n";
  RunResult javac = Shell("javac --release 8 -d " + dir + "/classes " + dir + "/src/r/A.java " + dir + "/src/r/B.java");
  ASSERT_EQ(javac.status, 0) << javac.out;
  RunResult r = Shell(kNatc + " --messages -o " + dir + "/out " + dir + "/classes/r/A.class " + dir + "/classes/r/B.class");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Warning #453 at r/B.java:0: r/B.get()Ljava/lang/String; does not override "
                       "r/A.get()Ljava/lang/Object;: the result types differ\n"),
            std::string::npos)
      << r.out;
  std::filesystem::remove_all(dir);
}

// Bridge methods of classes the host describes (java.io.Writer's
// append(CharSequence) for Appendable, PrintWriter's for Writer) are
// methods with a slot of the method table; they were once taken for
// constructors, and the method table of a class below them found no
// implementation of Appendable.append.
TEST(Natc, ClassesBelowDescribedClassesWithBridgeMethods) {
  NC_NEED(Shell("command -v ecj").status == 0, "ecj");
  const std::string dir = TempDir("bridges");
  std::ofstream(dir + "/Sink.java") << "public class Sink extends java.io.Writer {\n"
                                       "  public void write(char[] b, int o, int n) {}\n"
                                       "  public void flush() {}\n"
                                       "  public void close() {}\n"
                                       "}\n";
  std::ofstream(dir + "/Printer.java") << "public class Printer extends java.io.PrintWriter {\n"
                                          "  public Printer() { super(new Sink()); }\n"
                                          "}\n";
  RunResult built = Shell("cd " + dir + " && ecj -1.4 -nowarn -d classes Sink.java Printer.java 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;
  RunResult r = Shell(kNatc + " -o " + dir + "/out " + dir + "/classes/Sink.class " + dir + "/classes/Printer.class 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  std::filesystem::remove_all(dir);
}

// A class the host describes whose superclass is handed over: loading
// the superclass (asked for by the described class's own load) prepared
// the classes made before it too, the described one among them while it
// had no superclass yet, and its inheritance depth became 0 (a cast to it
// then failed in the code generator).  The caller's code is the same
// whichever way its classes come.
TEST(Natc, DescribedClassBelowAHandedOverOne) {
  NC_NEED(Shell("command -v ecj").status == 0, "ecj");
  const std::string dir = TempDir("describedbelow");
  std::ofstream(dir + "/P.java") << "public abstract class P { public abstract Object left(); }\n";
  std::ofstream(dir + "/Q.java") << "public class Q extends P { public Object left() { return null; } }\n";
  std::ofstream(dir + "/R.java") << "public class R { static Object f(Object o) { return ((Q) o).left(); } }\n";
  RunResult built = Shell("cd " + dir + " && ecj -1.4 -nowarn -d classes P.java Q.java R.java 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;
  struct Row {
    const char* way;
    std::vector<std::string> handedOver;  // besides R
  };
  const Row rows[] = {{"all handed over", {"P", "Q"}}, {"Q described", {"P"}}, {"P and Q described", {}}};
  std::string first;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.way);
    const std::string out = dir + "/" + std::to_string(&row - rows);
    std::filesystem::create_directories(out);
    std::string classes = dir + "/classes/R.class";
    for (const std::string& name : row.handedOver) classes += " " + dir + "/classes/" + name + ".class";
    RunResult r = Shell("cd " + out + " && " + kNatc + " --options=GENASM+ -cp " + dir + "/classes " + classes + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string text = FileText(out + "/R.asm");
    ASSERT_FALSE(text.empty()) << r.out;
    if (first.empty()) first = text;
    EXPECT_EQ(text, first);
  }
  std::filesystem::remove_all(dir);
}

// A later compiler names the array class as the owner of an array's
// clone() ("[I".clone, not java/lang/Object.clone as ecj -1.4 does): the
// call resolves to Object's method all the same, and its code is the code
// of the call java/lang/Object names.
TEST(Natc, CloneOfAnArrayWhoseClassOwnsTheCall) {
  NC_NEED(Shell("command -v ecj && command -v javac && command -v javap").status == 0, "ecj, javac and javap");
  const std::string dir = TempDir("arrayclone");
  std::ofstream(dir + "/A.java") << "public class A {\n"
                                    "  static Object ints(int[] a) { return a.clone(); }\n"
                                    "  static Object flags(boolean[] a) { return a.clone(); }\n"
                                    "  static Object names(String[] a) { return a.clone(); }\n"
                                    "  static Object rows(int[][] a) { return a.clone(); }\n"
                                    "}\n";
  RunResult built = Shell("cd " + dir + " && ecj -1.4 -nowarn -d ecj A.java && javac --release 8 -nowarn -d javac A.java" +
                          " && javap -c -cp javac A 2>&1");
  ASSERT_EQ(built.status, 0) << built.out;
  for (const char* owner : {"\"[I\".clone", "\"[Z\".clone", "\"[Ljava/lang/String;\".clone", "\"[[I\".clone"})
    EXPECT_NE(built.out.find(std::string("// Method ") + owner), std::string::npos) << owner << "\n" << built.out;
  std::map<std::string, std::string> text;
  for (const char* compiler : {"ecj", "javac"}) {
    const std::string out = dir + "/out-" + compiler;
    std::filesystem::create_directories(out);
    RunResult r = Shell("cd " + out + " && " + kNatc + " --options=GENASM+ " + dir + "/" + compiler + "/A.class 2>&1");
    ASSERT_EQ(r.status, 0) << compiler << "\n" << r.out;
    text[compiler] = FileText(out + "/A.asm");
    ASSERT_FALSE(text[compiler].empty()) << compiler << "\n" << r.out;
  }
  EXPECT_EQ(text["javac"], text["ecj"]);
  std::filesystem::remove_all(dir);
}

// -v shows the notifier's calls: the classes the library reports as used.
TEST(Natc, TraceShowsTheNotifiersCalls) {
  std::string cls = std::string(NC_E2E_CORPUS_DIR) + "/ecj14/classes/shapes/Shape.class";
  NC_NEED(std::filesystem::exists(cls), "the end-to-end corpus: " << cls);
  RunResult r = Shell(kNatc + " -v -o " + TempDir("notify") + " " + cls);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("host: Notify(shapes/Shape)\n"), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("host: Notify(java/lang/Object)\n"), std::string::npos) << r.out.substr(0, 2000);
}

}  // namespace
}  // namespace e2e
