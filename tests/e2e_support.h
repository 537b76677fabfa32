// Helpers of the end-to-end tests: running a command, reading `javap -v`
// listings class by class, and a freshly initialised library in process.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/driver/xcJIT.h"
#include "natcomp/driver/xcJIT_passes.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"
#include "testsupport/TestSupport.h"

namespace e2e {

using testsupport::Lines;
using testsupport::RunResult;

// Runs a command; its output and error together.
inline RunResult Shell(const std::string& command) { return testsupport::Run(command, true); }

// A run of natc with its output directory, also its working directory
// (where assembler text goes), in a fresh temporary directory: the exit
// status, standard output with that directory written "<out>", standard
// error, and the files written, by path below the directory.  The
// arguments' paths must be absolute.
struct NatcResult {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;
};

// A run's files in a form two runs in different directories can compare:
// the header record (D0h) of an OMF object file names the class's source
// file by its full path below the directory natc ran in; that path is taken
// out, and each record is kept as its type and body (its length and
// checksum follow from them).  Other files stay as they are.
inline std::map<std::string, std::string> Comparable(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> out;
  for (const auto& [name, bytes] : files) {
    if (bytes.compare(0, 4, "XOMF") != 0 || bytes.size() < 8) {
      out[name] = bytes;
      continue;
    }
    std::string kept = bytes.substr(0, 8);
    std::size_t pos = 8;
    while (pos + 5 <= bytes.size()) {
      std::uint32_t length = 0;
      for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<std::uint8_t>(bytes[pos + 1 + static_cast<std::size_t>(i)]);
      if (length == 0 || length > bytes.size() - pos - 5) break;  // left as it stands below
      std::string body = bytes.substr(pos + 5, length - 1);
      if (static_cast<std::uint8_t>(bytes[pos]) == 0xD0) body.erase(0, body.find('\0'));
      kept += bytes[pos] + std::to_string(body.size()) + ":" + body;
      pos += 5 + length;
    }
    out[name] = kept + bytes.substr(pos);
  }
  return out;
}

// Under the sanitizers, the leak check at natc's exit can stop on a bogus
// dynamic TLS range of the loaded library (the platform layer's
// thread-local error code) that the interception of __tls_get_addr
// recorded; without it the check runs as usual.  Put before a natc command.
inline const std::string kNatcEnvironment = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0\" ";

inline NatcResult RunNatcIn(const std::string& natc, const std::string& prefix, const std::string& args) {
  testsupport::TempDir dir(prefix);
  const std::string err = (dir / "stderr").string();
  const std::filesystem::path outDir = dir / "out";
  std::filesystem::create_directories(outDir);
  RunResult r = Shell("cd " + testsupport::Quote(outDir.string()) + " && " + kNatcEnvironment + natc + " -o " +
                      outDir.string() + " " + args + " 2>" + err);
  NatcResult run{r.status, r.out, testsupport::ReadFile(err), {}};
  for (std::size_t at; (at = run.out.find(outDir.string())) != std::string::npos;)
    run.out.replace(at, outDir.string().size(), "<out>");
  if (std::filesystem::exists(outDir))
    for (const auto& e : std::filesystem::recursive_directory_iterator(outDir))
      if (e.is_regular_file())
        run.files[std::filesystem::relative(e.path(), outDir).string()] = testsupport::ReadFile(e.path());
  return run;
}

inline std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// One class of a `javap -v -p` listing.
struct JavapMember {
  std::string declaration;  // the line declaring it, trimmed
  std::string name;         // "<init>" and "<clinit>" for the initialisers
  std::string descriptor;
  std::uint32_t flags = 0;
  std::vector<std::string> throws;  // slashed names
  bool hasCode = false;             // a method with a Code attribute
  bool handlers = false;            // its code has an exception table or a monitorenter
};

struct JavapClass {
  std::string file;                     // the class file
  std::string name;                     // this_class, slashed
  std::vector<std::string> poolClasses; // Class entries in pool order, as written
  std::vector<JavapMember> members;     // fields and methods in file order
  std::vector<std::string> loadedStrings;  // strings of ldc in the code, in order, as javap prints them
  std::vector<std::string> stringConstants;  // String ConstantValues of fields
};

inline std::string Slashed(std::string s) {
  for (char& c : s)
    if (c == '.') c = '/';
  return s;
}

// The name a declaration line gives its member.
inline std::string MemberName(const std::string& decl, const std::string& className) {
  if (decl == "static {};") return "<clinit>";
  std::size_t paren = decl.find('(');
  std::string head = decl.substr(0, paren == std::string::npos ? decl.size() - 1 : paren);
  // Field declarations may carry an initial value: "... NAME = 5;".
  std::size_t eq = head.find(" = ");
  if (paren == std::string::npos && eq != std::string::npos) head = head.substr(0, eq);
  std::string name = head.substr(head.rfind(' ') + 1);
  if (paren != std::string::npos && Slashed(name) == className) return "<init>";
  return name;
}

inline std::vector<JavapClass> ReadJavap(const std::string& path) {
  std::vector<JavapClass> classes;
  std::ifstream in(path);
  std::string pending;  // the last line at member depth
  bool inExceptions = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Classfile ", 0) == 0) {
      classes.emplace_back();
      classes.back().file = line.substr(10);
      continue;
    }
    if (classes.empty()) continue;
    JavapClass& c = classes.back();
    std::string t = Trim(line);
    if (t.rfind("this_class:", 0) == 0) {
      c.name = t.substr(t.find("// ") + 3);
    } else if (line.find(" = Class ") != std::string::npos && t.rfind('#', 0) == 0) {
      std::string name = t.substr(t.find("// ") + 3);
      if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
      c.poolClasses.push_back(name);
    } else if (line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ' && !t.empty() && t.back() == ';') {
      pending = t;
    } else if (t.rfind("descriptor: ", 0) == 0 && line.rfind("    descriptor", 0) == 0) {
      JavapMember m;
      m.declaration = pending;
      m.name = MemberName(pending, c.name);
      m.descriptor = t.substr(12);
      c.members.push_back(m);
      inExceptions = false;
    } else if (t.rfind("flags: (0x", 0) == 0 && line.rfind("    flags", 0) == 0 && !c.members.empty()) {
      c.members.back().flags = static_cast<std::uint32_t>(std::stoul(t.substr(10, 4), nullptr, 16));
    } else if (t == "Code:" && !c.members.empty()) {
      c.members.back().hasCode = true;
    } else if ((t.rfind("Exception table:", 0) == 0 || t.find(": monitorenter") != std::string::npos) &&
               !c.members.empty()) {
      c.members.back().handlers = true;
    } else if (t.find(": ldc") != std::string::npos && t.find("// String ") != std::string::npos) {
      c.loadedStrings.push_back(t.substr(t.find("// String ") + 10));
    } else if (t.rfind("ConstantValue: String ", 0) == 0) {
      c.stringConstants.push_back(t.substr(22));
    } else if (t == "Exceptions:") {
      inExceptions = true;
    } else if (inExceptions && t.rfind("throws ", 0) == 0 && !c.members.empty()) {
      std::string list = t.substr(7);
      for (std::size_t start = 0; start < list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        c.members.back().throws.push_back(Slashed(Trim(list.substr(start, comma - start))));
        start = comma + 1;
      }
      inExceptions = false;
    }
  }
  return classes;
}

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Compile over natc's host table with the translation pass replaced by
// `translate` for the call.
inline bool CompileTranslatingWith(void (*translate)(std::int32_t)) {
  auto saved = xcJIT::passes.TranslateClass;
  xcJIT::passes.TranslateClass = translate;
  bool ok = xcJIT::Compile(&host::HostTable());
  xcJIT::passes.TranslateClass = saved;
  return ok;
}

// Hands the class files over to the library and compiles them, the other
// classes described from the directories of `classPath` in order;
// `compile` runs the compilation when given (in place of xcJIT::Compile).
inline bool CompileClassFiles(const std::vector<std::string>& files, const std::vector<std::string>& classPath,
                              const std::function<bool()>& compile = nullptr) {
  host::ClassPath path;
  for (const std::string& d : classPath) EXPECT_TRUE(path.Add(d)) << d;
  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  NatNotifier notifier{[](const char*) {}};
  for (const std::string& f : files) {
    std::vector<std::uint8_t> bytes = FileBytes(f);
    EXPECT_FALSE(bytes.empty()) << f;
    EXPECT_TRUE(xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size())));
  }
  const bool ok = compile ? compile() : xcJIT::Compile(&host::HostTable());
  host::SetDescriber(nullptr);
  return ok;
}

// A library initialised for the test, reset after it.
class InProcessLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    xcJIT::Init();
    xcJIT::Finalize();
    int top = 0;
    ASSERT_TRUE(xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\tmp", "natcomp"));
  }
  void TearDown() override { xcJIT::Finalize(); }
};

}  // namespace e2e
