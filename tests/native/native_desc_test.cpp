// The link step and the run time on the assembler files natcomp writes for
// class descriptors and data.
//
// The library of the tests and the test program Calls (classes, abstract
// classes, interfaces extending interfaces) are compiled in process; right
// after its translation each class gets its descriptor, as the code
// generator makes it when the class's module begins, and the assembler-text
// object file writes the class's file.  The files are assembled, the link
// step's file made without an entry, the code they name replaced by stubs,
// and the whole linked with the run time and a checker
// (runtime/tests/desc_check.c) that registers every class and prints what
// the run time reads: levels, superclasses, interfaces, instance sizes,
// the assignment relation, the interface tables.  javap says what that
// must be.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opDef.h"
#include "natcomp/emit/JavaDesc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/emit/form_asm.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcK.h"
#include "natcomp/translate/ControlFlow.h"
#include "platform/host/HostClasses.h"
#include "platform/win32/Win32.h"
#include "tests/e2e_support.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Quote;
using testsupport::RunResult;

const std::string kNativeDir = NC_NATIVE_DIR;

fs::path outDir;           // where the class files' assembler text goes
std::string writeFailure;  // the first class whose file could not be written

std::string Dotted(std::string s) {
  std::replace(s.begin(), s.end(), '/', '.');
  return s;
}

// The translation pass: the class's translation, its descriptor, its file.
void TranslateDescribeAndWrite(std::int32_t m) {
  ControlFlow::TranslateClass(m);
  pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
  std::string name = module->name ? std::string(module->name->Text()) : std::string();
  opDef::ini(opAttrs::unit);
  opAttrs::unit.module_no = m;
  opAttrs::unit.module_obj = module;
  std::uint32_t saved = opAttrs::target.option_word;
  opAttrs::target.option_word = saved | Options::kGenAsm | Options::kGenReflect;
  opDef::def_obj(opAttrs::unit, module);
  JavaDesc::GenerateClassDesc(module);
  std::string file = win32::WindowsPathOf((outDir / (Dotted(name) + ".s")).string());
  xiEnv::config->SetEquation(nc::Chars("OUT"), nc::Chars(file.c_str()));
  form_asm::Format()->WriteObject(opAttrs::unit);
  if (xiEnv::errors->errCount > 0 && writeFailure.empty()) writeFailure = name;
  opAttrs::target.option_word = saved;
  opDef::exi(opAttrs::unit);
}

// The classes of the directories, in sorted path order, java/ first.
std::vector<std::string> ClassFiles(const std::vector<std::string>& dirs) {
  std::vector<std::string> files;
  for (const std::string& d : dirs)
    for (const auto& e : fs::recursive_directory_iterator(d))
      if (e.path().extension() == ".class") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::stable_partition(files.begin(), files.end(), [](const std::string& f) { return f.find("/java/") != std::string::npos; });
  return files;
}

// What javap says of a class: its superclass and its declared interfaces.
struct Declared {
  bool interface = false, abstract = false, methods = false;  // methods: declares some
  std::string super;
  std::vector<std::string> interfaces;
};

std::map<std::string, Declared> Javap(const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& f : files) list += " " + Quote(f);
  std::map<std::string, Declared> out;
  std::string current;
  for (const std::string& line : testsupport::Lines(testsupport::Run("javap" + list).out)) {
    if (!current.empty() && line.rfind("  ", 0) == 0 && line.find('(') != std::string::npos) out[current].methods = true;
    std::istringstream w(line);
    std::vector<std::string> words;
    for (std::string x; w >> x;) words.push_back(x);
    auto kw = std::find_if(words.begin(), words.end(), [](const std::string& x) { return x == "class" || x == "interface"; });
    if (kw == words.end() || kw + 1 == words.end() || line.find('{') == std::string::npos) continue;
    Declared d;
    d.interface = *kw == "interface";
    d.abstract = std::find(words.begin(), kw, "abstract") != kw;
    std::string name = kw[1];
    std::string listKey = d.interface ? "extends" : "implements";
    for (auto it = kw + 2; it != words.end(); ++it) {
      if (*it == "extends" && !d.interface) d.super = *++it;
      if (*it == listKey) {
        for (++it; it != words.end() && *it != "{"; ++it) {
          std::istringstream names(*it);  // "A,B" or "A," and "B"
          for (std::string i; std::getline(names, i, ',');)
            if (!i.empty()) d.interfaces.push_back(i);
        }
        break;
      }
    }
    if (!d.interface && d.super.empty() && name != "java.lang.Object") d.super = "java.lang.Object";
    out[name] = d;
    current = name;
  }
  return out;
}

class Descriptors : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string lib = kNativeDir + "/lib-classes", program = kNativeDir + "/programs/Calls/classes";
    if (!fs::exists(lib) || !fs::exists(program) || !fs::exists(kNativeDir + "/runtime/desc_check.o")) return;
    files_ = ClassFiles({lib, program});
    declared_ = Javap(files_);
    work_ = testsupport::MakeTempDir("nc_native_desc_");
    outDir = work_ / "asm";
    fs::create_directories(outDir);
    xcJIT::Init();
    xcJIT::Finalize();
    int top = 0;
    if (!xcJIT::Initialize(NATCOMP_VERSION, &top, "Z:\\tmp", "natcomp")) {
      failure_ = "Initialize";
      return;
    }
    JavaDesc::Init();
    form_asm::Init();  // the library does not register the object formats yet
    xiEnv::config->SetOption(nc::Chars("InitConst"), true);
    host::ClassPath path;
    path.Add(lib);
    host::Describer describer(std::move(path));
    host::SetDescriber(&describer);
    NatNotifier notifier{[](const char*) {}};
    for (const std::string& f : files_) {
      std::vector<std::uint8_t> bytes = e2e::FileBytes(f);
      if (!xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size()))) {
        failure_ = "PrepareToCompile " + f;
        break;
      }
    }
    if (failure_.empty() && !e2e::CompileTranslatingWith(TranslateDescribeAndWrite)) {
      const char* m = xcJIT::GetErrorMessage();
      failure_ = std::string("Compile: ") + (m != nullptr ? m : "<no message>");
    }
    if (failure_.empty() && !writeFailure.empty()) failure_ = "writing the file of " + writeFailure;
    host::SetDescriber(nullptr);
    xcJIT::Finalize();
    if (failure_.empty()) Link();
  }

  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!work_.empty() && std::getenv("NC_KEEP") == nullptr) fs::remove_all(work_, ignored);
  }

  // The class's own procedures, which its file holds once code is
  // generated: the descriptor gives their offsets in the class's code
  // ("x-CODESEG_ADR"), which the assembler resolves only for code of the
  // file.  Each becomes a stub that returns, in the file's code section.
  static void AddOwnCode(const fs::path& file) {
    std::string text = testsupport::ReadFile(file), code;
    std::set<std::string> done;
    for (const std::string& line : testsupport::Lines(text)) {
      std::size_t at = line.find("-CODESEG_ADR");
      if (at == std::string::npos) continue;
      std::size_t begin = line.find_last_of(" \t+", at);
      std::string name = line.substr(begin + 1, at - begin - 1);
      std::size_t plus = name.find('+');
      if (plus != std::string::npos) name = name.substr(0, plus);
      if (name.empty() || text.find("\n" + name + ":") != std::string::npos || !done.insert(name).second) continue;
      code += "        .globl  " + name + "\n" + name + ":\n        ret\n";
    }
    if (!code.empty()) testsupport::WriteFile(file, text + "        .text\n" + code);
  }

  // Assembles the files, makes the link step's file and the stubs, links
  // and runs the checker.
  static void Link() {
    std::string objects;
    for (const auto& e : fs::directory_iterator(outDir)) {
      AddOwnCode(e.path());
      std::string o = e.path().string() + ".o";
      RunResult r = testsupport::Run("as --32 -o " + Quote(o) + " " + Quote(e.path().string()), true);
      if (r.status != 0) {
        failure_ = "as --32 " + e.path().string() + ": " + r.out;
        return;
      }
      objects += " " + Quote(o);
    }
    std::string link = (work_ / "link.s").string();
    RunResult g = testsupport::Run("python3 " + Quote(std::string(NC_SOURCE_DIR) + "/tools/native-link.py") + objects +
                                       " > " + Quote(link),
                                   true);
    if (g.status != 0) {
      failure_ = "the link step's file: " + g.out;
      return;
    }
    // The code the descriptors name (methods, module initialisers): each a
    // stub that returns.
    std::string runtime = kNativeDir + "/runtime/libnatrt.a";
    std::set<std::string> provided;
    for (const std::string& line : testsupport::Lines(testsupport::Run("nm -P " + Quote(runtime) + objects).out)) {
      std::istringstream w(line);
      std::string name, kind;
      if (w >> name >> kind && kind != "U") provided.insert(name);
    }
    std::string stubs = "        .text\n";
    for (const std::string& line : testsupport::Lines(testsupport::Run("nm -P -u" + objects).out)) {
      std::istringstream w(line);
      std::string name;
      if (!(w >> name) || name.back() == ':' || provided.count(name) || name.rfind("TDINDEX.", 0) == 0) continue;
      provided.insert(name);
      stubs += "        .globl  " + name + "\n" + name + ":\n        ret\n";
    }
    testsupport::WriteFile(work_ / "stubs.s", stubs);
    std::string program = (work_ / "check").string();
    RunResult l = testsupport::Run("cd " + Quote(work_.string()) + " && as --32 -o link.o link.s && as --32 -o stubs.o stubs.s && "
                                   "gcc -m32 -static -o check " + objects + " link.o stubs.o " +
                                       Quote(kNativeDir + "/runtime/desc_check.o") + " " + Quote(runtime) + " -lm",
                                   true);
    if (l.status != 0) {
      failure_ = "linking: " + l.out;
      return;
    }
    RunResult run = testsupport::Run("qemu-i386 " + Quote(program) + " 2>&1");
    output_ = run.out;
    if (run.status != 0) failure_ = "the checker: status " + std::to_string(run.status) + "\n" + run.out;
  }

  void SetUp() override {
    NC_NEED(fs::exists(kNativeDir + "/programs/Calls/classes") && fs::exists(kNativeDir + "/runtime/desc_check.o"),
            "the library and the program Calls, compiled, and the checker");
    NC_NEED(testsupport::HaveTool("qemu-i386") && testsupport::HaveTool("as") && testsupport::HaveTool("javap"),
            "qemu-i386, as and javap");
    ASSERT_EQ(failure_, "");
  }

  // The checker's lines that start with the word.
  static std::vector<std::string> Lines(const std::string& word) {
    std::vector<std::string> out;
    for (const std::string& line : testsupport::Lines(output_))
      if (line.rfind(word + " ", 0) == 0) out.push_back(line.substr(word.size() + 1));
    return out;
  }

  // The superclasses of a class, nearest first.
  static std::vector<std::string> Supers(const std::string& c) {
    std::vector<std::string> out;
    for (std::string s = declared_.at(c).super; !s.empty(); s = declared_.at(s).super) out.push_back(s);
    return out;
  }

  // Every interface a class or interface implements.
  static std::set<std::string> AllInterfaces(const std::string& c) {
    std::set<std::string> out;
    std::vector<std::string> todo = {c};
    for (const std::string& s : Supers(c)) todo.push_back(s);
    while (!todo.empty()) {
      std::string t = todo.back();
      todo.pop_back();
      for (const std::string& i : declared_.at(t).interfaces)
        if (out.insert(i).second) todo.push_back(i);
    }
    return out;
  }

  static inline std::vector<std::string> files_;
  static inline std::map<std::string, Declared> declared_;
  static inline fs::path work_;
  static inline std::string failure_, output_;
};

TEST_F(Descriptors, EveryClassRegistersWithWhatJavapSays) {
  std::map<std::string, std::string> seen;
  for (const std::string& line : Lines("class")) seen[line.substr(0, line.find(' '))] = line;
  ASSERT_EQ(seen.size(), declared_.size()) << output_;
  for (const auto& [name, d] : declared_) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(seen.count(name)) << "no class " << name << " among:\n" << output_;
    std::istringstream w(seen[name]);
    std::string n, key, kind, level, super, size, intfs;
    w >> n >> key >> kind >> key >> level >> key >> super >> key >> size >> key >> intfs;
    EXPECT_EQ(kind, d.interface ? "4" : "3");
    if (d.interface) continue;
    EXPECT_EQ(level, std::to_string(Supers(name).size()));
    EXPECT_EQ(super, d.super.empty() ? "-" : d.super);
    int bytes = std::stoi(size);
    if (d.abstract) EXPECT_EQ(bytes, 0);
    else EXPECT_TRUE(bytes >= 8 && bytes % 8 == 0) << bytes;
    std::set<std::string> listed;
    for (std::size_t at = 0; at < intfs.size();) {
      std::size_t comma = intfs.find(',', at);
      listed.insert(intfs.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      at = comma == std::string::npos ? intfs.size() : comma + 1;
    }
    EXPECT_EQ(listed, AllInterfaces(name));
  }
  EXPECT_EQ(Lines("string").size(), 1u) << "java.lang.String's layout:\n" << output_;
}

TEST_F(Descriptors, TheAssignmentRelationIsJavas) {
  std::set<std::string> seen;
  for (const std::string& line : Lines("assignable")) seen.insert(line);
  std::set<std::string> expected;
  for (const auto& [from, d] : declared_)
    for (const auto& [to, e] : declared_) {
      std::vector<std::string> supers = Supers(from);
      bool yes = from == to || to == "java.lang.Object" || std::count(supers.begin(), supers.end(), to) > 0 ||
                 AllInterfaces(from).count(to) > 0;
      if (yes) expected.insert(from + " " + to);
    }
  ASSERT_GT(expected.size(), declared_.size());
  EXPECT_EQ(seen, expected);
}

TEST_F(Descriptors, ClassesFindTheTablesOfTheirInterfaces) {
  std::set<std::string> seen;
  for (const std::string& line : Lines("itable")) seen.insert(line);
  std::set<std::string> expected;
  for (const auto& [c, d] : declared_)
    if (!d.interface && !d.abstract)
      for (const std::string& i : AllInterfaces(c))
        if (declared_.at(i).methods) expected.insert(c + " " + i);  // no table for an interface without methods
  EXPECT_TRUE(expected.count("Square Named")) << "javap's interfaces were not read";
  EXPECT_EQ(seen, expected);
}

}  // namespace
