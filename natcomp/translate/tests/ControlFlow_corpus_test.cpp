// Structure recovery and lowering of every method of the class-file
// corpora: ecj -1.4 code (jsr subroutines, synchronized blocks) and the
// corpus's ecj shapes recover and lower without failure; javac's copied finally code
// ends in a refusal that names it.
#include <filesystem>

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
        if (ControlFlow::TryGroups != nullptr || ControlFlow::SyncRanges != nullptr) ++out.structured;
      } catch (const nc::InternalFailure& f) {
        const std::string text = f.what();
        const std::size_t at = text.find(" at line ");
        if (at != std::string::npos && text.rfind("NIL", 0) != 0 && text.rfind("ASSERT", 0) != 0)
          ++out.refused[text.substr(0, at)];
        else
          out.failures.push_back(name + "." + MethodName(cls, i) + ": " + text);
      }
      DataFlow::ClearTables();
      ControlFlow::ClearTables();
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

}  // namespace
