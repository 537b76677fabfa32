// The code generator seen through natc: --dump-ir and --verify-ir over the
// example program and the ecj -1.4 corpora (a section per method with
// code, an initialiser per class, the dump points of the pass list in
// order), the same dump whatever the order of the files, and the triads of
// switches, monitors, trap frames and direct throws against javap.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/emit/tests/OmfReader.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostTable.h"
#include "tests/e2e_support.h"

namespace e2e {
namespace {

const std::string kNatc = NC_NATC;
const std::string kFixtures = NC_CODEGEN_CLASSES;
const std::string kLetters = "irubsomdooDOpflcl";
// The pass list's dump points that have a letter; the passes inside it
// trace points of their own under some of the same letters (the
// simplifier's 'o' and 'O').
const std::set<std::string> kPassListLabels = {
    "after FindDominators", "after UnifyReturns", "after FindDominators2", "after FindLoops",
    "after ConvertToSSA", "after KillDeadCode", "BeforeModifyDecompose", "after ModifyDecompose",
    "after OptimizeLoops", "after OptimizeGraph2", "BeforeDecomposeDo", "after MachineLevel",
    "after OptimizeDone", "after PrepGenPrepare", "after InsertNodes", "after FindLoops2", "after ColorVariables"};

using NatcRun = NatcResult;
NatcRun RunNatc(const std::string& args) { return RunNatcIn(kNatc, "natc_cg_", args); }

// One dump point of one procedure.
struct Section {
  char letter = 0;
  std::string proc;   // "pkg/C.name(params)" or "pkg/C" for the initialiser
  std::string label;
  std::string body;
};

std::vector<Section> Sections(const std::string& dump) {
  std::vector<Section> out;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("== ", 0) == 0 && line.size() > 4 && line[4] == ' ') {
      Section s;
      s.letter = line[3];
      std::string rest = line.substr(5);
      std::size_t sp = rest.find(' ');
      s.proc = rest.substr(0, sp);
      s.label = sp == std::string::npos ? "" : rest.substr(sp + 1);
      out.push_back(s);
    } else if (!out.empty()) {
      out.back().body += line + "\n";
    }
  }
  return out;
}

// The procedure name of a dump without the result part of a descriptor.
std::string ShortName(const std::string& proc) {
  std::size_t close = proc.find(')');
  return close == std::string::npos ? proc : proc.substr(0, close + 1);
}

std::map<std::string, Section> Initial(const std::vector<Section>& all) {
  std::map<std::string, Section> out;
  for (const Section& s : all)
    if (s.letter == 'i') out[ShortName(s.proc)] = s;
  return out;
}

std::int32_t Occurrences(const std::string& text, const std::string& what) {
  std::int32_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Every class of a corpus: exit 0 under the verifier, a section per method
// with code, an initialiser per class, all dump points in order.
void CheckCorpus(const std::string& dir) {
  SCOPED_TRACE(dir);
  std::vector<JavapClass> classes = ReadJavap(dir + "/javap.txt");
  ASSERT_FALSE(classes.empty());
  NatcRun r = RunNatc("--dump-ir='*' --verify-ir " + testsupport::Quote(dir + "/classes"));
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 3000);
  std::vector<Section> all = Sections(r.err);
  std::map<std::string, std::string> letters;  // procedure: its dump letters in order
  for (const Section& s : all)
    if (kPassListLabels.contains(s.label)) letters[s.proc] += s.letter;
  std::set<std::string> procs;
  for (const auto& [proc, seen] : letters) {
    EXPECT_EQ(seen, kLetters) << proc;
    procs.insert(ShortName(proc));
  }
  for (const JavapClass& c : classes) {
    EXPECT_EQ(procs.count(c.name), 1u) << "the initialiser of " << c.name;
    for (const JavapMember& m : c.members) {
      if (!m.hasCode || m.name == "<clinit>") continue;
      std::string key = c.name + "." + m.name + m.descriptor.substr(0, m.descriptor.find(')') + 1);
      EXPECT_EQ(procs.count(key), 1u) << key;
    }
  }
  // Control reaches the end of no function without a return.
  for (const Section& s : all) {
    if (s.letter == 'i') {
      EXPECT_EQ(s.body.find("o_trap int4 #4:int4"), std::string::npos) << s.proc;
    }
  }
}

TEST(CodeGenerator, EveryMethodOfTheExampleAndTheCorporaGoesThroughThePassList) {
  NC_NEED(std::filesystem::exists(std::string(NC_E2E_CORPUS_DIR) + "/ecj14/javap.txt"), "no corpus");
  NC_NEED(std::filesystem::exists(std::string(NC_PROGRAMS_DIR) + "/ecj14/javap.txt"), "no program corpus");
  NC_NEED(std::filesystem::exists(kFixtures + "/javap.txt"), "no code generator fixtures");
  CheckCorpus(std::string(NC_E2E_CORPUS_DIR) + "/ecj14");
  CheckCorpus(std::string(NC_PROGRAMS_DIR) + "/ecj14");
  CheckCorpus(kFixtures);
}

// The files in another order: every class has the same dump.
TEST(CodeGenerator, TheOrderOfTheFilesChangesNoDump) {
  const std::string dir = std::string(NC_PROGRAMS_DIR) + "/ecj14";
  NC_NEED(std::filesystem::exists(dir + "/classes.txt"), "no program corpus");
  std::vector<std::string> files;
  std::istringstream list(testsupport::ReadFile(dir + "/classes.txt"));
  for (std::string f; std::getline(list, f);)
    if (!f.empty()) files.push_back(testsupport::Quote(f));
  ASSERT_GE(files.size(), 4u);
  auto dumps = [&](const std::vector<std::string>& order) {
    std::string args = "--dump-ir=s -cp " + testsupport::Quote(dir + "/classes");
    for (const std::string& f : order) args += " " + f;
    NatcRun r = RunNatc(args);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 2000);
    std::map<std::string, std::string> byProc;
    for (const Section& s : Sections(r.err)) byProc[s.proc] += s.body;
    return byProc;
  };
  std::vector<std::string> reversed(files.rbegin(), files.rend());
  std::map<std::string, std::string> forward = dumps(files), backward = dumps(reversed);
  ASSERT_FALSE(forward.empty());
  EXPECT_EQ(forward.size(), backward.size());
  for (const auto& [proc, body] : forward) EXPECT_EQ(body, backward[proc]) << proc;
}

class Fixtures : public ::testing::Test {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(kFixtures + "/javap.txt"), "no code generator fixtures");
    javap = testsupport::ReadFile(kFixtures + "/javap.txt");
  }
  // The 'i' sections of the fixtures, with options.
  std::map<std::string, Section> Dump(const std::string& options = "") {
    NatcRun r = RunNatc("--dump-ir=i " + options + " " + testsupport::Quote(kFixtures + "/classes"));
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 3000);
    return Initial(Sections(r.err));
  }
  // The code of a method in javap's listing: from its declaration line to
  // the next member.
  std::string JavapCode(const std::string& cls, const std::string& decl) {
    std::size_t c = javap.find("this_class: #");
    for (; c != std::string::npos; c = javap.find("this_class: #", c + 1))
      if (javap.compare(javap.find("// ", c) + 3, cls.size() + 1, cls + "\n") == 0) break;
    std::size_t at = javap.find(decl, c);
    if (at == std::string::npos) return "";
    std::size_t end = javap.find("\n  ", javap.find("Code:", at));
    for (; end != std::string::npos && javap.compare(end + 3, 1, " ") == 0; end = javap.find("\n  ", end + 1)) {
    }
    return javap.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  std::string javap;
};

// Each switch gives an o_case whose ascending pairs are javap's keys.
TEST_F(Fixtures, SwitchesCoverJavapsKeysAscending) {
  std::map<std::string, Section> d = Dump();
  const struct {
    const char* proc;
    const char* decl;
  } rows[] = {{"cg/Switches.dense(I)", "static int dense(int);"},
              {"cg/Switches.sparse(I)", "static int sparse(int);"},
              {"cg/Switches.name(C)", "static java.lang.String name(char);"}};
  static const std::regex pair(R"(#(-?\d+):\w+, #(-?\d+):\w+)");
  static const std::regex key(R"(^\s+(-?\d+): \d+$)");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proc);
    ASSERT_EQ(d.count(row.proc), 1u);
    const std::string& body = d[row.proc].body;
    std::size_t at = body.find("o_case");
    ASSERT_NE(at, std::string::npos);
    std::string line = body.substr(at, body.find('\n', at) - at);
    std::vector<long> pairs;
    for (std::sregex_iterator it(line.begin(), line.end(), pair), e; it != e; ++it) {
      EXPECT_EQ((*it)[1], (*it)[2]);
      pairs.push_back(std::stol((*it)[1]));
    }
    std::vector<long> keys;
    std::istringstream code(JavapCode("cg/Switches", row.decl));
    bool inSwitch = false;
    for (std::string l; std::getline(code, l);) {
      if (l.find("switch") != std::string::npos && l.find('{') != std::string::npos) inSwitch = true;
      else if (inSwitch && l.find('}') != std::string::npos) inSwitch = false;
      std::smatch m;
      if (inSwitch && std::regex_match(l, m, key)) keys.push_back(std::stol(m[1]));
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(pairs, keys);
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end()));
  }
}

// A locking compare-exchange (flag 25) per monitorenter and synchronized
// method; none without the option multithread.
TEST_F(Fixtures, Monitors) {
  const struct {
    const char* proc;
    const char* decl;
    bool synchronizedMethod;
  } rows[] = {{"cg/Monitors.bump()", "synchronized void bump();", true},
              {"cg/Monitors.bumpAll()", "static synchronized void bumpAll();", true},
              {"cg/Monitors.nested(Ljava/lang/Object;Ljava/lang/Object;)", "int nested(java.lang.Object, java.lang.Object);", false},
              {"cg/Monitors.loop(Ljava/lang/Object;I)", "void loop(java.lang.Object, int);", false}};
  std::map<std::string, Section> on = Dump();
  std::map<std::string, Section> off = Dump("--options=multithread-");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proc);
    std::int32_t enters = Occurrences(JavapCode("cg/Monitors", row.decl), ": monitorenter") + (row.synchronizedMethod ? 1 : 0);
    EXPECT_GT(enters, 0);
    EXPECT_EQ(Occurrences(on[row.proc].body, "o_cmpxchg int4") , 2 * enters);
    EXPECT_EQ(Occurrences(on[row.proc].body, "{25}"), enters);
    EXPECT_EQ(Occurrences(off[row.proc].body, "o_cmpxchg"), 0);
  }
}

// throw new E(), new E("m") and new E(3): one call of 104, 105 or 106 and
// no allocation; any other throw goes through R2A_THROW.
TEST_F(Fixtures, DirectThrows) {
  std::map<std::string, Section> d = Dump();
  const struct {
    const char* proc;
    const char* routine;
    bool direct;
  } rows[] = {{"cg/Throws.plain()", "JR_ThrowNewThrowable", true},
              {"cg/Throws.message(Ljava/lang/String;)", "JR_ThrowNewThrowable_String", true},
              {"cg/Throws.number(I)", "JR_ThrowNewThrowable_I", true},
              {"cg/Throws.other(Ljava/lang/Throwable;)", "R2A_THROW", false},
              {"cg/Throws.twoArgs(Ljava/lang/String;Ljava/lang/Throwable;)", "R2A_THROW", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proc);
    ASSERT_EQ(d.count(row.proc), 1u);
    const std::string& body = d[row.proc].body;
    EXPECT_EQ(Occurrences(body, ":" + std::string(row.routine) + ","), 1) << body;
    if (row.direct) {
      EXPECT_EQ(Occurrences(body, "o_new "), 0) << body;
    }
  }
}

// One V2U_setjmp per try statement, and one more per non-empty catch body
// of a try with finally statements.
TEST_F(Fixtures, TrapFrames) {
  std::map<std::string, Section> d = Dump();
  const struct {
    const char* proc;
    std::int32_t setjmps;
  } rows[] = {{"cg/Finally.nested(I)", 2},
              {"cg/Finally.loops()", 2},
              {"cg/Finally.dispatch(I)", 1 + 3},
              {"cg/Finally.rethrow()", 1 + 1},
              {"cg/Finally.empty()", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.proc);
    EXPECT_EQ(Occurrences(d[row.proc].body, ":V2U_setjmp,"), row.setjmps) << d[row.proc].body;
  }
}

// The initialiser: the "'init" test, the type descriptor, the string
// table with its length, then the initialisers of the imported classes.
TEST_F(Fixtures, TheInitialiser) {
  std::map<std::string, Section> d = Dump();
  const std::string& body = d["cg/Finally"].body;
  std::size_t test = body.find("o_ifeq unsg1 l0, #0:unsg1");
  std::size_t type = body.find(":JR_InitType,");
  std::size_t strings = body.find(":JR_InitJavaStrings,");
  ASSERT_NE(test, std::string::npos) << body;
  ASSERT_NE(type, std::string::npos) << body;
  ASSERT_NE(strings, std::string::npos) << body;
  EXPECT_LT(test, type);
  EXPECT_LT(type, strings);
  std::size_t imports = body.find("o_call void0 proc", strings);
  EXPECT_NE(imports, std::string::npos) << body;
}

// The object format: OMF by default; under GENASM the assembler-text
// format is chosen; a format no item names falls back to the default with
// warning 434.
TEST_F(Fixtures, ObjectFormats) {
  const std::string classes = testsupport::Quote(kFixtures + "/classes/cg/Switches.class");
  NatcRun omf = RunNatc(classes);
  EXPECT_EQ(omf.status, 0) << omf.err;
  EXPECT_EQ(omf.out, "<out>/cg/~Switches.obj\n");
  EXPECT_EQ(omf.files.count("cg/~Switches.obj"), 1u);
  NatcRun asm_ = RunNatc("--options=GENASM+ " + classes);
  EXPECT_EQ(asm_.status, 0) << asm_.err;
  EXPECT_EQ(asm_.files.count("cg/Switches.asm"), 1u);
  NatcRun unknown = RunNatc("--messages --equations='OBJFMT=ELF;' " + classes);
  EXPECT_EQ(unknown.status, 0) << unknown.err;
  EXPECT_NE(unknown.err.find("Warning #434"), std::string::npos) << unknown.err;
  EXPECT_TRUE(Comparable(unknown.files) == Comparable(omf.files));
}

// Every fixture class through Compile to its object file.  In OMF (read
// back by our reader) and in assembler text (assembled by as --32, read by
// objdump): the class descriptor's symbol, a code symbol for each method
// javap shows with code and for the initialiser, and the descriptor's
// reference to the class's module record.
TEST_F(Fixtures, ObjectFilesHoldTheDescriptorAndTheCode) {
  std::vector<JavapClass> classes = ReadJavap(kFixtures + "/javap.txt");
  ASSERT_FALSE(classes.empty());
  const std::string dir = testsupport::Quote(kFixtures + "/classes");
  // "cg/Sorting$1": "cg_Sorting$1" in external names.
  auto escaped = [](const std::string& name) {
    std::string out = name;
    std::replace(out.begin(), out.end(), '/', '_');
    return out;
  };
  // The same as a regular expression.
  auto pattern = [&](const std::string& name) {
    std::string out;
    for (char c : escaped(name)) out += c == '$' ? std::string("\\$") : std::string(1, c);
    return out;
  };
  // The file of a class: its name, in OMF's with "~" before every capital.
  auto fileOf = [](const std::string& name, bool omf, const std::string& ext) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (omf && i > name.rfind('/') && std::isupper(static_cast<unsigned char>(name[i]))) out += '~';
      out += name[i];
    }
    return out + ext;
  };


  NatcRun omf = RunNatc(dir);
  ASSERT_EQ(omf.status, 0) << omf.err;
  for (const JavapClass& c : classes) {
    SCOPED_TRACE(c.name);
    const std::string file = fileOf(c.name, true, ".obj");
    ASSERT_EQ(omf.files.count(file), 1u) << file;
    const std::string& bytes = omf.files[file];
    omf::File f = omf::Read(omf::Bytes(bytes.begin(), bytes.end()));
    ASSERT_EQ(f.error, "");
    EXPECT_EQ(f.className, c.name);
    std::set<std::string> publics;
    for (const omf::Public& p : f.publics) publics.insert(p.name);
    EXPECT_EQ(publics.count("_1" + escaped(c.name)), 1u) << "the descriptor";
    EXPECT_EQ(publics.count("_0" + escaped(c.name) + "_begin"), 1u) << "the initialiser";
  }

  NC_NEED(testsupport::HaveTool("as") && testsupport::HaveTool("objdump"), "as and objdump");
  NatcRun text = RunNatc("--options=GENASM+ " + dir);
  ASSERT_EQ(text.status, 0) << text.err;
  testsupport::TempDir work("natc_cg_as_");
  for (const JavapClass& c : classes) {
    SCOPED_TRACE(c.name);
    const std::string file = fileOf(c.name, false, ".asm");
    ASSERT_EQ(text.files.count(file), 1u) << file;
    const std::string source = (work / "in.s").string(), object = (work / "out.o").string();
    std::ofstream(source) << text.files[file];
    RunResult as = Shell("as --32 -o " + object + " " + source);
    ASSERT_EQ(as.status, 0) << as.out;
    RunResult symbols = Shell("objdump -t " + object);
    ASSERT_EQ(symbols.status, 0) << symbols.out;
    EXPECT_TRUE(std::regex_search(symbols.out, std::regex(" g +\\.data\\s.*\\s_1" + pattern(c.name) + "\n")))
        << "the descriptor\n" << symbols.out;
    EXPECT_TRUE(std::regex_search(symbols.out, std::regex(" g +\\.text\\s.*\\s_0" + pattern(c.name) + "_begin\n")))
        << "the initialiser\n" << symbols.out;
    RunResult code = Shell("objdump -d -m i386 " + object);
    EXPECT_NE(code.out.find("<_0" + escaped(c.name) + "_begin>:"), std::string::npos) << code.out;
    for (const JavapMember& m : c.members) {
      if (!m.hasCode || m.name == "<clinit>" || m.name == "<init>") continue;
      EXPECT_TRUE(std::regex_search(code.out, std::regex("<_[0-4]" + pattern(c.name) + "_" + m.name + "[_>]"))) << m.name;
    }
  }
}

// The source lines of a class's methods, from javap's LineNumberTables
// (with firsts: the line of each table's first entry, where a method's
// code starts).
std::set<int> JavapLines(const std::string& javap, const std::string& classFile, std::set<int>* firsts = nullptr) {
  std::set<int> lines;
  std::size_t at = javap.find("Classfile " + classFile);
  if (at == std::string::npos) return lines;
  std::size_t end = javap.find("\nClassfile ", at + 1);
  std::istringstream in(javap.substr(at, end == std::string::npos ? std::string::npos : end - at));
  static const std::regex entry(R"(^\s+line (\d+): \d+\s*$)");
  std::smatch m;
  bool first = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("LineNumberTable:") != std::string::npos) first = true;
    if (!std::regex_match(line, m, entry)) continue;
    lines.insert(std::stoi(m[1]));
    if (first && firsts != nullptr) firsts->insert(std::stoi(m[1]));
    first = false;
  }
  return lines;
}

// The source path and the line table of an EDIF side file, read from its
// layout: "EDIF", the section count, (kind, offset, size) per section; at
// each offset a copy of the entry, then the data.  A line record is three
// dwords: segment, line, offset.
struct EdifFile {
  std::string error, sourcePath;
  std::vector<int> lines;
};
EdifFile ReadEdif(const std::string& bytes) {
  EdifFile e;
  auto dword = [&](std::size_t at) -> std::uint32_t {
    if (at + 4 > bytes.size()) {
      e.error = "cut short";
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
  };
  if (bytes.compare(0, 4, "EDIF") != 0 || dword(4) != 8) {
    e.error = "no EDIF header";
    return e;
  }
  for (std::size_t k = 0; k < 8; ++k) {
    std::uint32_t kind = dword(8 + 12 * k), offset = dword(12 + 12 * k), size = dword(16 + 12 * k);
    if (!e.error.empty()) return e;
    if (dword(offset) != kind || dword(offset + 4) != offset || dword(offset + 8) != size) {
      e.error = "section " + std::to_string(kind) + " does not start with its entry";
      return e;
    }
    std::size_t data = offset + 12;
    if (data + size > bytes.size()) {
      e.error = "section " + std::to_string(kind) + " past the end";
      return e;
    }
    if (kind == 4) e.sourcePath = std::string(bytes.c_str() + data, strnlen(bytes.c_str() + data, size));
    if (kind == 8) {
      if (size % 12 != 0) e.error = "a line table of " + std::to_string(size) + " bytes";
      for (std::size_t r = data; r + 12 <= data + size; r += 12) e.lines.push_back(static_cast<int>(dword(r + 4)));
    }
  }
  return e;
}

// Debug information through Compile, in each format: natc reports nothing
// (an empty EDIF section was copied from a null pointer), the object file
// reads back, and EDIF's goes into a file of its own beside it.  Each
// names the class's source file and holds lines for the statements of its
// methods, read back independently and checked against the class file's
// line tables (javap): every line recorded is one of them (or the first
// line, where the class is built), and the line where each method's code
// starts is recorded.
TEST_F(Fixtures, DebugInformationInEachFormat) {
  const std::string classes = testsupport::Quote(kFixtures + "/classes");
  const std::string javap = testsupport::ReadFile(kFixtures + "/javap.txt");
  std::set<int> starts;
  const std::set<int> want = JavapLines(javap, kFixtures + "/classes/cg/Finally.class", &starts);
  ASSERT_GT(want.size(), 10u) << "no line tables in javap.txt";
  for (const char* options : {"", "NOOPTIMIZE+"})
    for (const char* format : {"HLL", "CODEVIEW", "EDIF"}) {
      SCOPED_TRACE(std::string(format) + " " + options);
      NatcRun r = RunNatc("--options=GENDEBUG+LINENO+" + std::string(options) + " --equations='DBGFMT=" +
                          std::string(format) + ";' " + classes);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      ASSERT_EQ(r.files.count("cg/~Finally.obj"), 1u);
      const std::string& bytes = r.files["cg/~Finally.obj"];
      omf::File f = omf::Read(omf::Bytes(bytes.begin(), bytes.end()));
      EXPECT_EQ(f.error, "");
      const bool edif = std::string(format) == "EDIF";
      EXPECT_EQ(r.files.count("cg/~Finally.dbg"), edif ? 1u : 0u);
      std::string path = f.sourcePath;
      std::set<int> seen;
      if (edif) {
        EdifFile e = ReadEdif(r.files["cg/~Finally.dbg"]);
        ASSERT_EQ(e.error, "");
        EXPECT_EQ(e.sourcePath, path);
        seen.insert(e.lines.begin(), e.lines.end());
        EXPECT_TRUE(f.lines.empty());
      } else {
        // An HLL table announces its entries, which its records continue.
        int announced = 0, entries = 0;
        for (const omf::LineRecord& l : f.lines) {
          if (l.fileTable) continue;
          announced += std::max(l.headerCount, 0);
          entries += static_cast<int>(l.entries.size());
          for (const omf::LineEntry& x : l.entries) seen.insert(x.line);
        }
        if (std::string(format) == "HLL") {
          EXPECT_EQ(announced, entries);
        }
      }
      std::replace(path.begin(), path.end(), '\\', '/');
      EXPECT_TRUE(path.size() > 16 && path.compare(path.size() - 16, 16, "/cg/Finally.java") == 0) << path;
      EXPECT_FALSE(seen.empty());
      // What the class's building makes (its constants' initialisation) is
      // positioned at line 0 of the source, written as 1.
      for (int line : seen) EXPECT_TRUE(want.count(line) == 1 || line == 1) << "line " << line << " is no line of the class";
      for (int line : starts) EXPECT_EQ(seen.count(line), 1u) << "line " << line << " is not recorded";
    }
}

// The EDIF side file goes beside its object file, into natc's -o directory,
// whatever the current directory (natc run from another one); the object
// file's comment refers to it there: the reference text begins with the
// location of the side file, its output directory and its name.
TEST_F(Fixtures, TheEdifSideFileLiesBesideTheObjectFile) {
  testsupport::TempDir dir("natc_cg_edif_");
  const std::filesystem::path out = dir / "out", elsewhere = dir / "elsewhere";
  std::filesystem::create_directories(out);
  std::filesystem::create_directories(elsewhere);
  RunResult r = Shell("cd " + testsupport::Quote(elsewhere.string()) + " && " + kNatcEnvironment + kNatc + " -o " +
                      testsupport::Quote(out.string()) + " --options=GENDEBUG+LINENO+ --equations='DBGFMT=EDIF;' " +
                      testsupport::Quote(kFixtures + "/classes"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "natc wrote into the current directory";
  const std::filesystem::path side = out / "cg" / "~Finally.dbg";
  ASSERT_TRUE(std::filesystem::exists(side)) << side;
  EXPECT_EQ(ReadEdif(testsupport::ReadFile(side)).error, "");
  const std::string bytes = testsupport::ReadFile(out / "cg" / "~Finally.obj");
  omf::File f = omf::Read(omf::Bytes(bytes.begin(), bytes.end()));
  ASSERT_EQ(f.error, "");
  std::string reference;
  for (const omf::Bytes& comment : f.comments)
    if (comment.size() > 3 && comment[1] == 0xA1 && comment[2] == 0xED)
      reference.assign(comment.begin() + 3, std::find(comment.begin() + 3, comment.end(), 0));
  std::replace(reference.begin(), reference.end(), '\\', '/');
  // The host form of a path may put a drive before it.
  const std::string location = out.string() + "/;cg/~Finally.dbg;";
  const std::size_t at = reference.find(location);
  EXPECT_TRUE(at != std::string::npos && at <= 2) << reference;
}

// What cg.Finally prints under java, for the run of the compiled program.
TEST_F(Fixtures, TheFinallyProgramRunsUnderJava) {
  std::string expected = testsupport::ReadFile(kFixtures + "/finally.txt");
  EXPECT_EQ(expected.rfind("clinit f1 f2 n1 inner f1 f2 n2", 0), 0u) << expected;
  EXPECT_NE(expected.find("lock2 lock1 lock0 again0 again1 again2 emptyfin init7"), std::string::npos) << expected;
}

// The class translation, then a statement the code generator does not
// translate put first in every method body (a trace call: it would call a
// run-time routine that does not exist).
void TranslateWithBadStatement(std::int32_t m) {
  ControlFlow::TranslateClass(m);
  pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
  pcK::struct_rec* rec = JUtil::ModuleClassType(module);
  for (pcK::object_rec* list : {rec->locals, module->type->members, module->type->locals})
    for (pcK::object_rec* o = list; o != nullptr; o = o->next) {
      if (o->val == nullptr || o->val->r == nullptr || o->val->r->mode != pcK::nd_block) continue;
      pcK::node_rec* bad = nullptr;
      pcO::NewNode(bad, pcK::nd_sproc);
      bad->sub = pcK::sp_trace_proc;
      bad->type = pcO::java.voidType;
      bad->pos = o->val->r->pos;
      bad->next = o->val->r->r;
      o->val->r->r = bad;
    }
}

class BadInput : public InProcessLibrary {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(kFixtures + "/javap.txt") &&
                std::filesystem::exists(std::string(NC_JDK_CLASSES) + "/java/lang/Object.class"),
            "fixtures or JDK classes not built");
    InProcessLibrary::SetUp();
  }
};

// An untranslatable statement: error 142 at its position stops the class;
// Compile fails with that message.
TEST_F(BadInput, AnUntranslatableStatementGivesError142) {
  host::ClassPath path;
  ASSERT_TRUE(path.Add(kFixtures + "/classes"));
  ASSERT_TRUE(path.Add(NC_JDK_CLASSES));
  host::Describer describer(std::move(path));
  host::SetDescriber(&describer);
  NatNotifier notifier{[](const char*) {}};
  std::vector<std::uint8_t> bytes = FileBytes(kFixtures + "/classes/cg/Switches.class");
  ASSERT_TRUE(xcJIT::PrepareToCompile(&notifier, bytes.data(), static_cast<std::int32_t>(bytes.size())));
  bool ok = CompileTranslatingWith(TranslateWithBadStatement);
  host::SetDescriber(nullptr);
  EXPECT_FALSE(ok);
  const char* message = xcJIT::GetErrorMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_NE(std::string(message).find("Error #142 in cg/Switches.java (line 4)"), std::string::npos) << message;
}

}  // namespace
}  // namespace e2e
