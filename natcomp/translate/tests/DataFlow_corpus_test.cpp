// Every method of the class-file corpora through MakeDataFlow: the ecj -1.4
// classes and the ASM fixtures translate without failure (with and without
// names from the LocalVariableTable); classes of javac --release 8 and the
// Debian jars translate or end in one of the documented refusals.  Every
// handler's exception value has the catch class that javap shows.
#include <set>

#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;

// The constructs that the translation refuses, by the reason its failure
// names.
struct Refusal {
  const char* reason;
  const char* construct;
};
constexpr Refusal kRefusals[] = {
    {"ldc of a Class constant", "a class literal, assert or enum valueOf compiled by javac"},
    {"one handler with two catch classes", "a multi-catch clause"},
    {"invokedynamic", "a lambda or string concatenation of Java 9 (the reader refuses their constants first)"},
};

const Refusal* RefusalOf(const nc::InternalFailure& f) {
  const std::string text = f.what();
  for (const Refusal& r : kRefusals)
    if (text == r.reason) return &r;
  return nullptr;
}

struct Outcome {
  int methods = 0;
  std::map<std::string, int> refused;  // by reason
  std::vector<std::string> failures;   // anything else
};

std::string ClassNameOf(ClassInfo* cls) { return Str(DataFlow::ClassNameAt(cls, cls->thisClass)); }

// Translates every method of every class below dir; `each` sees every
// method translated (cls, index, javap listing of the class or NIL).
template <class Each>
Outcome TranslateAll(const std::string& dir, bool debugNames, const std::vector<JClass>* listing, Each each) {
  Outcome out;
  ClassModel model({dir});
  std::map<std::string, const JClass*> byFile;
  if (listing != nullptr)
    for (const JClass& jc : *listing) byFile[jc.file] = &jc;
  for (const std::string& path : ClassFiles(dir)) {
    ClassInfo* cls = ReadFresh(path);
    if (cls == nullptr) continue;  // constants of Java 7 and later: the reader refuses the class
    const std::string name = ClassNameOf(cls);
    for (std::size_t i = 0; i < cls->methods.size(); ++i) {
      if (!HasCode(cls, i)) continue;
      model.Enter(name);
      ++out.methods;
      try {
        std::unique_ptr<OptionLevel> level;
        if (debugNames) level = std::make_unique<OptionLevel>(std::initializer_list<const char*>{"UseDbgInfo"});
        DataFlow::MakeDataFlow(cls, static_cast<std::int32_t>(i), tr_test::enteredClass);
        auto it = byFile.find(path);
        each(cls, i, it != byFile.end() ? it->second : nullptr);
      } catch (const nc::InternalFailure& f) {
        if (const Refusal* r = RefusalOf(f)) ++out.refused[r->reason];
        else out.failures.push_back(name + "." + MethodName(cls, i) + ": " + f.what());
      }
      DataFlow::ClearTables();
    }
  }
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class CorpusTranslation : public TranslateTest {};

TEST_F(CorpusTranslation, Ecj14AndAsmClassesTranslateWithoutFailure) {
  struct Set {
    std::string dir;
    bool debugNames;
  };
  const Set sets[] = {
      {tr_test::Corpus("ecj14/classes"), false}, {Fixture("ecj14/classes"), false},
      {Fixture("ecj14g/classes"), false},        {Fixture("ecj14g/classes"), true},
      {Fixture("era14/classes"), false},         {Fixture("era14/classes"), true},
      {Fixture("asm/classes"), false},
  };
  int methods = 0;
  for (const Set& set : sets) {
    SCOPED_TRACE(set.dir + (set.debugNames ? " with UseDbgInfo" : ""));
    ASSERT_TRUE(fs::is_directory(set.dir)) << "missing " << set.dir;
    Outcome out = TranslateAll(set.dir, set.debugNames, nullptr, [](ClassInfo*, std::size_t, const JClass*) {});
    EXPECT_TRUE(out.failures.empty()) << Join(out.failures);
    EXPECT_TRUE(out.refused.empty());
    methods += out.methods;
  }
  EXPECT_GT(methods, 200);
}

TEST_F(CorpusTranslation, JavacClassesTranslateOrEndInADocumentedRefusal) {
  struct Set {
    std::string dir;
    bool debugNames;
  };
  const Set sets[] = {
      {tr_test::Corpus("javac8/classes"), false},        {tr_test::Corpus("javac8g/classes"), true},
      {Fixture("javac8/classes"), false},                {Fixture("javac8g/classes"), true},
      {Fixture("javac8g/classes"), false},               {tr_test::Corpus("asm/classes"), false},
      {tr_test::Corpus("commons-lang3/classes"), false},
  };
  int methods = 0;
  std::map<std::string, int> refused;
  for (const Set& set : sets) {
    SCOPED_TRACE(set.dir + (set.debugNames ? " with UseDbgInfo" : ""));
    ASSERT_TRUE(fs::is_directory(set.dir)) << "missing " << set.dir;
    Outcome out = TranslateAll(set.dir, set.debugNames, nullptr, [](ClassInfo*, std::size_t, const JClass*) {});
    EXPECT_TRUE(out.failures.empty()) << Join(out.failures);
    methods += out.methods;
    for (const auto& [reason, n] : out.refused) refused[reason] += n;
  }
  EXPECT_GT(methods, 3000);
  // The fixtures hold class literals and multi-catch clauses.
  EXPECT_GT(refused["ldc of a Class constant"], 0);
  EXPECT_GT(refused["one handler with two catch classes"], 0);
}

TEST_F(CorpusTranslation, HandlerValuesHaveTheCatchClassJavapShows) {
  int checked = 0;
  for (const CorpusSet& set : EveryCorpus()) {
    SCOPED_TRACE(set.name);
    ASSERT_TRUE(fs::exists(set.javap)) << "missing " << set.javap;
    const std::vector<JClass> listing = ReadJavapCode(set.javap);
    Outcome out = TranslateAll(set.classes, false, &listing, [&](ClassInfo* cls, std::size_t i, const JClass* jc) {
      ASSERT_NE(jc, nullptr);
      const JMethod& jm = jc->methods[i];
      DataFlow::MethodState* st = DataFlow::Current();
      if (st->excTable == nullptr) return;
      for (std::size_t k = 0; k < st->excTable->size(); ++k) {
        DataFlow::ExcepValDesc* v = (*st->handlerValues)[k];
        const std::int32_t handler = (*st->excTable)[k].handlerPc;
        if (v == nullptr) {
          // Only a handler at pc 0 receives no value: the interpreter meets
          // every other handler start.
          EXPECT_EQ(handler, 0) << MethodName(cls, i);
          continue;
        }
        std::string expected;
        for (const JExc& e : jm.exceptions) {
          if (e.handler != handler) continue;
          expected = e.type == "any" ? "Ljava/lang/Throwable;" : "L" + e.type.substr(e.type.find(' ') + 1) + ";";
        }
        EXPECT_EQ(Str(v->sig), expected) << MethodName(cls, i) << " handler " << handler;
        ++checked;
      }
    });
    (void)out;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
