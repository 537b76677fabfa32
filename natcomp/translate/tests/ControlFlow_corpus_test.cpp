// Structure recovery and lowering of every method of the class-file
// corpora: ecj -1.4 code (jsr subroutines, synchronized blocks) and the
// corpus's ecj shapes recover and lower without failure; javac's copied finally code
// ends in a refusal that names it.
#include <filesystem>
#include <fstream>
#include <set>

#include "natcomp/model/TreeText.h"
#include "natcomp/translate/tests/Structure_support.h"

namespace {

using namespace tr_test;
namespace fs = std::filesystem;

struct Outcome {
  int methods = 0;
  int structured = 0;  // methods with a try or synchronized block
  std::map<std::string, int> refused;
  std::vector<std::string> failures;
};

Outcome LowerAll(const std::string& dir) {
  Outcome out;
  ClassModel model({dir});
  for (const std::string& path : ClassFiles(dir)) {
    ClassInfo* cls = ReadFresh(path);
    if (cls == nullptr) continue;
    const std::string name = Str(DataFlow::ClassNameAt(cls, cls->thisClass));
    for (std::size_t i = 0; i < cls->methods.size(); ++i) {
      if (!HasCode(cls, i)) continue;
      model.Enter(name);
      ++out.methods;
      try {
        OptionLevel level({"WhileToFor"});
        LowerStatic(cls, i);
        const DataFlow::MethodState& st = ControlFlow::RecoveredMethod();
        if (st.tryGroups != nullptr || st.syncRanges != nullptr) ++out.structured;
      } catch (const nc::InternalFailure& f) {
        const std::string text = f.what();
        // A refusal's text is its reason; an internal failure's names its place.
        if (text.find(" at line ") == std::string::npos)
          ++out.refused[text];
        else
          out.failures.push_back(name + "." + MethodName(cls, i) + ": " + text);
      }
      DataFlow::ClearTables();
    }
  }
  return out;
}

class CorpusStructures : public TranslateTest {};

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST_F(CorpusStructures, Ecj14MethodsRecoverAndLower) {
  int methods = 0, structured = 0;
  for (const std::string& dir : {tr_test::Corpus("ecj14/classes"), Fixture("ecj14/classes"),
                                 Fixture("ecj14g/classes"), Fixture("era14/classes")}) {
    SCOPED_TRACE(dir);
    ASSERT_TRUE(fs::is_directory(dir)) << "missing " << dir;
    Outcome out = LowerAll(dir);
    EXPECT_TRUE(out.failures.empty()) << Join(out.failures);
    EXPECT_TRUE(out.refused.empty());
    methods += out.methods;
    structured += out.structured;
  }
  EXPECT_GT(methods, 300);
  EXPECT_GT(structured, 50);
}

TEST_F(CorpusStructures, JavacMethodsRecoverOrEndInARefusal) {
  std::map<std::string, int> refused;
  for (const std::string& dir :
       {tr_test::Corpus("javac8/classes"), Fixture("javac8/classes"), tr_test::Corpus("commons-lang3/classes")}) {
    SCOPED_TRACE(dir);
    ASSERT_TRUE(fs::is_directory(dir)) << "missing " << dir;
    Outcome out = LowerAll(dir);
    EXPECT_TRUE(out.failures.empty()) << Join(out.failures);
    for (const auto& [reason, n] : out.refused) refused[reason] += n;
  }
  EXPECT_GT(refused["finally code copied into each exit"], 10);
  for (const auto& [reason, n] : refused)
    EXPECT_TRUE(reason == "finally code copied into each exit" || reason == "ldc of a Class constant" ||
                reason == "one handler with two catch classes")
        << reason;
}

// Calls that may be dispatched elsewhere bind late, every other call early:
// the designators of the lowered calls against the JVM's answer for each
// invokevirtual and invokeinterface of the javap listing.  Calls of classes
// that the class model lacks (JDK classes the reader refuses) lower to
// error nodes and are not counted; a call lowered twice (a return copied
// to each jump to it) counts once.
TEST_F(CorpusStructures, CallsBindAsTheJvmDispatches) {
  std::map<std::string, bool> open;  // "owner.name:descriptor" -> may be dispatched elsewhere
  std::ifstream in(Fixture("binding.txt"));
  for (std::string key, kind; in >> key >> kind;) open[key] = kind == "open";
  ASSERT_GT(open.size(), 20u) << "binding.txt of the fixtures";
  const std::string dir = Fixture("ecj14g/classes");
  const std::vector<JClass> listing = ReadJavapCode(Fixture("ecj14g/javap.txt"));
  std::map<std::string, const JClass*> byFile;
  for (const JClass& jc : listing) byFile[jc.file] = &jc;
  ClassModel model({dir});
  int late = 0, early = 0;
  for (const std::string& path : ClassFiles(dir)) {
    ClassInfo* cls = ReadFresh(path);
    ASSERT_NE(cls, nullptr) << path;
    ASSERT_EQ(byFile.count(path), 1u) << path;
    const JClass& jc = *byFile[path];
    const std::string name = Str(DataFlow::ClassNameAt(cls, cls->thisClass));
    for (std::size_t i = 0; i < cls->methods.size(); ++i) {
      if (!HasCode(cls, i)) continue;
      model.Enter(name);
      std::set<std::string> openNames, boundNames;
      for (const JInstr& ins : jc.methods[i].code) {
        if (ins.mnemonic != "invokevirtual" && ins.mnemonic != "invokeinterface") continue;
        const std::size_t at = ins.operands.find("Method ");
        ASSERT_NE(at, std::string::npos) << ins.operands;
        std::string key = ins.operands.substr(at + 7);
        // javap leaves out the owner when it is the class listed.
        if (key.substr(0, key.find(':')).find('.') == std::string::npos) key = name + "." + key;
        // Calls on arrays bind early: ecj names Object as the owner of an
        // array's clone, newer compilers the array class.
        if (key.find(".\"[") != std::string::npos || key == "java/lang/Object.clone:()Ljava/lang/Object;") continue;
        ASSERT_EQ(open.count(key), 1u) << key;
        const std::size_t colon = key.find(':');
        const std::size_t dot = key.rfind('.', colon);
        (open[key] ? openNames : boundNames).insert(key.substr(dot + 1, colon - dot - 1));
      }
      pcK::node_rec* body = nullptr;
      try {
        OptionLevel level({"UseDbgInfo"});
        body = LowerStatic(cls, i);
      } catch (const nc::InternalFailure& f) {
        ADD_FAILURE() << name << "." << MethodName(cls, i) << ": " << f.what();
      }
      // The names of the late bound designators and of the early bound
      // calls and designators (every node once:
      // a return refers back to its body).
      std::set<std::string> lateNames, earlyNames;
      std::set<pcK::node_rec*> seen;
      std::vector<pcK::node_rec*> work{body};
      while (!work.empty()) {
        pcK::node_rec* n = work.back();
        work.pop_back();
        if (n == nullptr || !seen.insert(n).second) continue;
        if (n->mode == pcK::nd_method) lateNames.insert(Str(nc::Nil(n->obj)->name));
        if ((n->mode == pcK::nd_proc || n->mode == pcK::nd_call) && n->obj != nullptr) earlyNames.insert(Str(n->obj->name));
        work.push_back(n->l);
        work.push_back(n->r);
        work.push_back(n->next);
      }
      const std::string where = name + "." + MethodName(cls, i) + "\n" + (body ? TreeText::Node(body) : "");
      for (const std::string& m : openNames) {
        if (lateNames.count(m) == 0 && earlyNames.count(m) == 0) continue;  // an absent class
        EXPECT_EQ(lateNames.count(m), 1u) << m << " binds early in " << where;
        ++late;
      }
      for (const std::string& m : boundNames) {
        if (openNames.count(m) != 0 || (lateNames.count(m) == 0 && earlyNames.count(m) == 0)) continue;
        EXPECT_EQ(lateNames.count(m), 0u) << m << " binds late in " << where;
        ++early;
      }
      DataFlow::ClearTables();
    }
  }
  EXPECT_GT(late, 5);
  EXPECT_GT(early, 2);
}

}  // namespace
