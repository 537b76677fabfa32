// Assignability of descriptors against the JVM: a reflection probe run at
// build time answers Class.isAssignableFrom for every pair of reference
// types that the fixture classes declare; SigAssignable must agree, except
// for arrays of different int-like primitives, which it takes as alike.
#include <fstream>
#include <sstream>

#include "natcomp/frontend/ExtraPass.h"
#include "natcomp/translate/tests/Translate_support.h"

namespace {

using namespace tr_test;

bool IntLike(char c) { return c == 'I' || c == 'C' || c == 'Z' || c == 'B' || c == 'S'; }

// Arrays of equal depth of two different int-like primitives.
bool IntLikeArrays(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == '[' && b[i] == '[') ++i;
  return i > 0 && a.size() == i + 1 && b.size() == i + 1 && IntLike(a[i]) && IntLike(b[i]) && a[i] != b[i];
}

class Assignable : public TranslateTest {};

TEST_F(Assignable, AgreesWithTheJvmOnTheDescriptorsOfTheFixtures) {
  const std::string probe = Fixture("assign.txt");
  ASSERT_TRUE(fs::exists(probe)) << probe;
  ASSERT_TRUE(fs::is_directory(JdkClasses())) << JdkClasses();
  // The pairs, and the classes they name.
  struct Pair {
    std::string from, to;
    int jvm;
  };
  std::vector<Pair> pairs;
  std::vector<std::string> named;
  std::ifstream in(probe);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Pair p;
    ASSERT_TRUE(static_cast<bool>(fields >> p.from >> p.to >> p.jvm)) << line;
    pairs.push_back(p);
    const std::string element = p.from.substr(p.from.find_first_not_of('['));
    if (element.size() > 2) named.push_back(element.substr(1, element.size() - 2));
  }
  cm_test::Pool pool;
  cm_test::AddDir(pool, Fixture("ecj14g/classes"));
  cm_test::AddDir(pool, Fixture("era14/classes"));
  AddJdkClasses(pool, named);
  cm_test::FreshStore(pool);
  cm_test::HandOver(pool);
  tr_test::enteredClass = cm_test::Load("assign/Types");

  int checked = 0;
  int incomplete = 0;
  int divergent = 0;
  std::set<std::string> unreadable;
  for (const auto& [from, to, jvm] : pairs) {
    SCOPED_TRACE(from + " -> " + to);
    // The class hierarchy of the source's element class must be there.
    const std::string element = from.substr(from.find_first_not_of('['));
    if (element.size() > 1) {
      pcK::struct_rec* t = DataFlow::SigType(tr_test::enteredClass, nc::StrOf(element));
      if (pcK::IsFakeObjectType(t)) t = JUtil::ModuleClassType(pcK::mods[static_cast<std::size_t>(t->mno)]);
      std::set<pcK::struct_rec*> seen;
      if (!Complete(t, seen)) {
        ++incomplete;
        unreadable.insert(element);
        continue;
      }
    }
    const bool ours = DataFlow::SigAssignable(tr_test::enteredClass, nc::StrOf(from), nc::StrOf(to));
    if (IntLikeArrays(from, to)) {
      EXPECT_TRUE(ours);
      EXPECT_EQ(jvm, 0);
      ++divergent;
      continue;
    }
    EXPECT_EQ(ours, jvm == 1);
    ++checked;
  }
  // Enough pairs to mean something: the fixtures' own hierarchy with its
  // arrays, and the JDK classes the reader accepts.
  EXPECT_GT(checked, 2000);
  EXPECT_GT(divergent, 10);
  std::string skipped;
  for (const std::string& u : unreadable) skipped += u + " ";
  EXPECT_LT(incomplete, checked / 4) << "classes the reader refuses: " << skipped;
}

}  // namespace
