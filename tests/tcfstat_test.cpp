// The tree optimiser's whole-class passes through the library in process:
// the try/catch statistics over the fixture opt/Tcfs.java (their count
// against javap's exception tables, each try statement's class, the
// rewritten trees), the flat-field check's report over opt/Flat.java and
// internal failures of the escape analysis and of the inlining ending
// Compile with FALSE.
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/frontend/JUtil.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcO.h"
#include "natcomp/translate/ControlFlow.h"
#include "natcomp/treeopt/pcMix.h"
#include "natcomp/treeopt/pcSafe.h"
#include "natcomp/treeopt/tcfStat.h"
#include "natcomp/util/JFormOut.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostInputs.h"
#include "platform/host/HostTable.h"
#include "tests/e2e_support.h"

namespace e2e {
namespace {

const std::string kClasses = std::string(NC_OPT_CLASSES) + "/classes";

std::string Text(const nc::String& s) { return s == nullptr ? std::string() : std::string(s->Text()); }

// The number of try statements of a class by its exception tables, as
// ecj -1.4 writes them: one per protected range of typed entries, one per
// handler of "any" entries (a finally), less one for each try/catch/finally
// (its "any" entry starts where its typed range does).
int JavapTryStatements(const std::string& cls) {
  RunResult r = Shell("javap -c -p -cp " + testsupport::Quote(kClasses) + " " + cls);
  EXPECT_EQ(r.status, 0) << r.out;
  int total = 0;
  std::set<std::pair<int, int>> ranges;
  std::set<int> finallies;
  std::set<int> anyStarts;
  auto method = [&] {
    total += static_cast<int>(ranges.size() + finallies.size());
    for (const auto& [from, to] : ranges) total -= anyStarts.count(from) != 0 ? 1 : 0;
    ranges.clear();
    finallies.clear();
    anyStarts.clear();
  };
  static const std::regex entry(R"(^\s+(\d+)\s+(\d+)\s+(\d+)\s+(any|Class \S+)\s*$)");
  for (const std::string& line : Lines(r.out)) {
    std::smatch m;
    if (line.find('(') != std::string::npos && line.find(';') != std::string::npos) method();
    if (!std::regex_match(line, m, entry)) continue;
    if (m[4] == "any") {
      finallies.insert(std::stoi(m[3]));
      anyStarts.insert(std::stoi(m[1]));
    } else {
      ranges.insert({std::stoi(m[1]), std::stoi(m[2])});
    }
  }
  method();
  return total;
}

class WholeClass : public InProcessLibrary {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(kClasses + "/opt/Tcfs.class") &&
                std::filesystem::exists(std::string(NC_JDK_CLASSES) + "/java/lang/Object.class"),
            "optimiser fixtures or JDK classes not built");
    InProcessLibrary::SetUp();
  }

  static bool Compile(const std::vector<std::string>& classes, void (*translate)(std::int32_t) = nullptr) {
    std::vector<std::string> files;
    for (const std::string& c : classes) files.push_back(kClasses + "/" + c + ".class");
    return CompileClassFiles(files, {kClasses, NC_JDK_CLASSES}, [translate] {
      return translate != nullptr ? CompileTranslatingWith(translate) : xcJIT::Compile(&host::HostTable());
    });
  }

  static std::string Message() {
    const char* m = xcJIT::GetErrorMessage();
    return m != nullptr ? m : "";
  }
};

// Every try statement of the fixture counted once, classified as the
// statistics' rules say, and the report's header and lists agree.
TEST_F(WholeClass, TryCatchStatistics) {
  tcfStat::ClearStatistics();
  nc::Nil(xiEnv::config)->SetEquation(nc::Chars("TCF_STAT"), nc::Chars("2"));
  ASSERT_TRUE(Compile({"opt/Tcfs", "opt/Checked", "opt/OtherChecked"})) << Message();
  const tcfStat::Statistics& s = tcfStat::Stats();
  EXPECT_EQ(s.classes, 3);
  const int total = s.currentlySafe + s.currentlyUnsafe + s.unsafe;
  EXPECT_EQ(total, JavapTryStatements("opt.Tcfs") + JavapTryStatements("opt.Checked"));
  EXPECT_EQ(total, 13);

  // method -> its TCFs' classes, the counters that are not 0.
  std::multimap<std::string, std::string> seen;
  auto collect = [&](tcfStat::descrList_rec* list, const char* kind) {
    static const char* names[] = {"throws", "native", "non-devirtualized", "not-inlined", "index", "array store",
                                  "zero division", "cast", "negative size", "null calls", "null deref",
                                  "null throw", "null sproc", "null length"};
    for (tcfStat::descrList_rec* d = list; d != nullptr; d = d->next) {
      EXPECT_EQ(Text(d->className), "opt/Tcfs");
      std::string text = kind;
      for (int c = tcfStat::kNativeCalls; c < tcfStat::kCounters; ++c)
        if (d->counters[static_cast<std::size_t>(c)] != 0)
          text += ", " + std::string(names[c]) + " " + std::to_string(d->counters[static_cast<std::size_t>(c)]);
      seen.emplace(Text(d->methodName) + Text(d->descriptor), text);
    }
  };
  collect(s.currentlySafeList, "currently safe");
  collect(s.currentlyUnsafeList, "currently unsafe");
  collect(s.unsafeList, "unsafe");
  const std::multimap<std::string, std::string> expected = {
      {"currentlySafe(I)I", "currently safe"},
      {"divisionByAVariable(II)I", "currently unsafe, zero division 1"},
      {"divisionByTwo(I)I", "currently safe"},
      {"virtualCall(Ljava/lang/Object;)I", "unsafe, non-devirtualized 1"},
      {"lengthUnderAChecked([I)I", "currently safe"},
      {"tryFinally(I)I", "currently unsafe"},
      {"indexCheck(I)I", "currently unsafe, index 1"},
      {"nativeCall(I)I", "currently unsafe, native 1"},
      {"nullDereference(Lopt/Tcfs;)I", "currently unsafe, null deref 1"},
      {"callThatMayThrow(I)I", "unsafe, not-inlined 1"},
      {"callThatCannotThrow(I)I", "currently safe"},
      {"nested(I)I", "currently safe"},
      {"nested(I)I", "currently unsafe"},
  };
  for (const auto& [method, kind] : expected) {
    auto range = seen.equal_range(method);
    bool found = false;
    for (auto it = range.first; it != range.second; ++it) found = found || it->second == kind;
    EXPECT_TRUE(found) << method << ": " << kind;
  }
  EXPECT_EQ(seen.size(), expected.size());

  // The report, byte for byte: the lists newest first, 61 dashes between
  // them, the counters that are not 0.
  testing::internal::CaptureStdout();
  tcfStat::showStatistic();
  const std::string report = testing::internal::GetCapturedStdout();
  const std::string dashes = "\n" + std::string(61, '-') + "\n\n";
  EXPECT_EQ(report,
            "Classes = 3, methods = 19, currently safe TCFs = 5, currently unsafe TCFs = 6, unsafe TCFs = 2, "
            "total TCF = 13\n"
            "Currently safe TCFs are:\n"
            "1. opt/Tcfs.nested(I)I\n"
            "2. opt/Tcfs.callThatCannotThrow(I)I\n"
            "3. opt/Tcfs.lengthUnderAChecked([I)I\n"
            "4. opt/Tcfs.divisionByTwo(I)I\n"
            "5. opt/Tcfs.currentlySafe(I)I\n" +
                dashes +
                "Unsafe TCFs are:\n"
                "\n1. opt/Tcfs.callThatMayThrow(I)I()\n, not-inlined calls = 1"
                "\n2. opt/Tcfs.virtualCall(Ljava/lang/Object;)I()\n, non-devirtualized calls = 1" +
                dashes +
                "Currently unsafe TCFs are:\n"
                "1. opt/Tcfs.nested(I)I()\n\n\n\n\n"
                "2. opt/Tcfs.nativeCall(I)I()\n, native calls = 1\n\n\n\n"
                "3. opt/Tcfs.nullDereference(Lopt/Tcfs;)I()\n\n, null checks (deref) = 1\n\n\n"
                "4. opt/Tcfs.indexCheck(I)I()\n, index checks = 1\n\n\n\n"
                "5. opt/Tcfs.tryFinally(I)I()\n\n\n\n\n"
                "6. opt/Tcfs.divisionByAVariable(II)I()\n, zero division checks = 1\n\n\n\n");
  nc::Nil(xiEnv::config)->SetEquation(nc::Chars("TCF_STAT"), nc::Chars(""));
}

// The information channel of one test: every print formatted and kept.
class CapturedInfo : public xiEnv::InfoDesc {
public:
  void InfoPrint(std::span<const char> format, const nc::Args& args) override {
    JFormOut::FormatToWriter(
        [this](std::span<const char> chars, std::int32_t n) { text.append(chars.data(), static_cast<std::size_t>(n)); },
        format, '\n', args);
  }
  std::string text;
};

// The flat-field check (FLATCHECK) over one class per case: its report on
// the information channel, byte for byte; nothing for a class without
// candidates and nothing at all without the option.
TEST_F(WholeClass, FlatFieldReports) {
  const std::string head = "\n*FLTOBJ:  ===================== Module: ";
  const std::string tail = "*FLTOBJ:  =====================================\n";
  auto field = [](const std::string& name, std::initializer_list<const char*> actions) {
    std::string lines = "*FLTOBJ:  Field name: " + name + (actions.size() == 0 ? "  <-- good\n" : "\n");
    for (const char* a : actions) lines += std::string("*FLTOBJ:      ") + a + "\n";
    return lines;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      // The candidates newest first: the report lists them in reverse.
      {"opt/Flat", field("part", {}) + field("buffer", {})},
      {"opt/FlatNone", ""},
      {"opt/FlatNull", field("a", {":= NIL"})},
      {"opt/FlatSizes", field("a", {":= another size object"})},
      {"opt/FlatObjects", field("parts", {":= new Some_class[len / len>3]"})},
      {"opt/FlatUndefined", field("a", {":= <smth. undefined>"})},
      {"opt/FlatOneConstructor", field("a", {"it is not initialized in constructor(s)"})},
      {"opt/FlatReturned", field("a", {"not safe usage at get"})},
      {"opt/FlatPassed", field("p", {"not safe usage at give"})},
  };
  for (bool on : {true, false}) {
    for (const auto& [cls, fields] : cases) {
      SCOPED_TRACE(cls);
      TearDown();
      InProcessLibrary::SetUp();
      auto* captured = nc::New<CapturedInfo>();
      xiEnv::info = captured;
      nc::Nil(xiEnv::config)->SetOption(nc::Chars("FLATCHECK"), on);
      ASSERT_TRUE(Compile({cls, "opt/Part"})) << Message();
      std::string report;
      // opt/Part has no private object field: only the class under test
      // reports.
      if (on && !fields.empty()) report = head + cls + "\n" + fields + tail;
      EXPECT_EQ(captured->text, report);
    }
  }
}

// An internal failure inside the escape analysis (here: a receiver whose
// exact class is not a class) ends Compile with FALSE and the failure's
// place as the message.
TEST_F(WholeClass, InternalFailureOfTheEscapeAnalysis) {
  nc::Nil(xiEnv::config)->SetOption(nc::Chars("GENSTACKALLOC"), true);
  bool ok = Compile({"opt/Escapes"}, [](std::int32_t m) {
    ControlFlow::TranslateClass(m);
    pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
    for (pcK::object_rec* o = module->type->members; o != nullptr; o = o->next) {
      if (Text(o->name) != "virtualOnAParameter") continue;
      pcK::object_rec* param = nc::Nil(nc::Nil(o->type)->members)->next;
      param->marks |= pcSafe::mark_bound;
      param->extra = pcO::java.intType;
    }
  });
  nc::Nil(xiEnv::config)->SetOption(nc::Chars("GENSTACKALLOC"), false);
  EXPECT_FALSE(ok);
  static const std::regex failure(R"(Internal crash while bytecode compiling: ASSERT\(FALSE,100\) at line \d+ of pcSafe_analysis\.cpp \(while compiling opt/Escapes\))");
  EXPECT_TRUE(std::regex_match(Message(), failure)) << Message();
}

// An internal failure inside the inlining (here: the callee's body names a
// variable of the callee that is neither one of its locals nor one of its
// parameters) ends Compile with FALSE and the failure's place.
TEST_F(WholeClass, InternalFailureOfTheInlining) {
  nc::Nil(xiEnv::config)->SetOption(nc::Chars("PROCINLINE"), true);
  bool ok = Compile({"opt/Calls"}, [](std::int32_t m) {
    ControlFlow::TranslateClass(m);
    pcK::object_rec* module = pcK::mods[static_cast<std::size_t>(m)];
    pcK::object_rec* sq = nullptr;
    for (pcK::object_rec* o = module->type->members; o != nullptr; o = o->next)
      if (Text(o->name) == "sq") sq = o;
    // sq's body: RETURN x * x; the second x becomes a variable of sq on
    // a list of its own.
    pcK::object_rec* elsewhere = nullptr;
    pcK::object_rec* stray = pcMix::NewTempObject(pcO::java.intType, pcK::ob_var, nc::Nil(sq)->type, elsewhere);
    pcK::node_rec* ret = nc::Nil(nc::Nil(sq->val)->r)->r;
    while (ret != nullptr && ret->mode != pcK::nd_return) ret = ret->next;
    nc::Nil(nc::Nil(nc::Nil(ret)->l)->r)->obj = stray;
  });
  nc::Nil(xiEnv::config)->SetOption(nc::Chars("PROCINLINE"), false);
  EXPECT_FALSE(ok);
  static const std::regex failure(R"(Internal crash while bytecode compiling: ASSERT\(FALSE,100\) at line \d+ of pcConst_inline\.cpp \(while compiling opt/Calls\))");
  EXPECT_TRUE(std::regex_match(Message(), failure)) << Message();
}

}  // namespace
}  // namespace e2e
