// The type tests over classes that ecj built (the front end's class-model
// fixtures), loaded as the library loads them: a new object of each class
// tested against each class and interface answers what the JVM's
// Class.isAssignableFrom answers (tests/AssignProbe.java).
#include <fstream>
#include <sstream>

#include "natcomp/frontend/tests/ClassModel_support.h"
#include "natcomp/treeopt/tests/Treeopt_support.h"
#include "testsupport/TestSupport.h"

#ifndef NC_TREEOPT_ASSIGN
#define NC_TREEOPT_ASSIGN ""
#endif

namespace treeopt_test {
namespace {

TEST(JavacTypes, NewObjectsAnswerAsTheJvm) {
  std::string path = NC_TREEOPT_ASSIGN;
  NC_NEED(!path.empty(), "no JVM answers (ecj/javac/java missing at build time)");
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << path;
  SetUpOptimiser();
  cm_test::Pool pool;
  cm_test::FreshStore(pool);
  cm_test::AddDir(pool, cm_test::Dir("rt"));
  cm_test::AddDir(pool, cm_test::Dir("fix"));
  cm_test::HandOver(pool);
  pcMix::gc();
  std::map<std::string, struct_rec*> pointer;
  int cases = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string x, y;
    int expected = -1;
    fields >> x >> y >> expected;
    for (const std::string& name : {x, y}) {
      if (pointer.count(name) != 0) continue;
      object_rec* m = cm_test::Load(name);
      ASSERT_NE(m, nullptr) << name;
      pointer[name] = nc::Nil(nc::Nil(m->type)->inx);
    }
    node_rec* fresh = Sproc(sp_jnew, pointer[x], {});
    EXPECT_EQ(pcMix::TypeTest(fresh, nullptr, pointer[y]), expected) << line;
    // The same class through a variable that may hold null: yes unless null.
    object_rec* v = Local("v", pointer[x]);
    v->marks |= pcMix::mark_exact_class;
    v->extra = pointer[x];
    EXPECT_EQ(pcMix::TypeTest(Var(v), nullptr, pointer[y]), expected == 1 ? 2 : 0) << line;
    ++cases;
  }
  EXPECT_EQ(cases, 144);
  pcMix::gc();
  pcO::Reset();
}

}  // namespace
}  // namespace treeopt_test
