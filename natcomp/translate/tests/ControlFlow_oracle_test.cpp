// Recovered structures run as the bytecode does: the static methods of the
// loop, if and try fixtures are lowered with FOR and if recovery on, the
// trees are evaluated over the input table of interp/Oracle, and each
// result (with the arrays after the call and the number of finally runs)
// must be the JVM's, also when the code throws (caught or not).  A FOR
// that ran other iterations than the loop it came from, a finally run
// twice or skipped, a catch that does not run, or a jump out of a try
// block that lands elsewhere shows here.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/model/TreeText.h"
#include "natcomp/translate/tests/Structure_support.h"
#include "natcomp/translate/tests/TreeEval.h"

namespace {

using namespace tr_test;

struct Call {
  std::string cls, method;
  std::vector<std::string> args;
  std::string expected;
};

std::vector<Call> ReadOracle() {
  std::vector<Call> calls;
  std::ifstream in(Fixture("oracle.txt"));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    const std::size_t dot = line.find('.');
    const std::size_t open = line.find('(');
    if (tab == std::string::npos || dot > open || line[tab - 1] != ')') continue;
    Call c{line.substr(0, dot), line.substr(dot + 1, open - dot - 1), {}, line.substr(tab + 1)};
    std::stringstream args(line.substr(open + 1, tab - 1 - open - 1));
    for (std::string a; std::getline(args, a, ';');) c.args.push_back(a);
    calls.push_back(c);
  }
  return calls;
}

tree_eval::Array ParseArray(const std::string& text) {
  auto a = std::make_shared<std::vector<std::int64_t>>();
  std::stringstream in(text.substr(1, text.size() - 2));
  for (std::string x; std::getline(in, x, ',');) a->push_back(std::stoll(x));
  return a;
}

std::string ArrayText(const tree_eval::Array& a) {
  std::string s = "[";
  for (std::size_t i = 0; i < a->size(); ++i) s += (i > 0 ? "," : "") + std::to_string((*a)[i]);
  return s + "]";
}

class Oracle : public TranslateTest {};

TEST_F(Oracle, RecoveredMethodsComputeWhatTheJvmComputes) {
  const std::vector<Call> calls = ReadOracle();
  ASSERT_GT(calls.size(), 300u) << "oracle.txt of the fixtures";
  ClassModel model({Fixture("ecj14g/classes")});
  std::map<std::string, pcK::object_rec*> modules;
  std::map<std::string, ClassInfo*> classes;
  std::map<std::string, pcK::node_rec*> bodies;
  std::map<std::string, pcK::object_rec*> procs;
  std::size_t evaluated = 0, thrown = 0;  // calls, and exceptions that met a try statement
  for (const Call& c : calls) {
    const std::string key = c.cls + "." + c.method;
    if (bodies.count(key) == 0) {
      // Each class of the fixture set is entered once; its methods are
      // lowered on first use.
      if (classes.count(c.cls) == 0) {
        modules[c.cls] = model.Enter("interp/" + c.cls);
        classes[c.cls] = ReadFresh(Fixture("ecj14g/classes/interp/" + c.cls + ".class"));
        ASSERT_NE(classes[c.cls], nullptr) << c.cls;
      }
      OptionLevel level({"WhileToFor", "DecompIfs"});
      DataFlow::ClearTables();
      tr_test::enteredClass = modules[c.cls];
      bodies[key] = LowerStatic(classes[c.cls], MethodIndex(classes[c.cls], c.method));
      procs[key] = DataFlow::Current()->proc;
    }
    pcK::object_rec* proc = procs[key];
    tree_eval::Evaluator ev;
    std::vector<tree_eval::Array> arrays(c.args.size());
    pcK::object_rec* p = proc->type->members;
    for (std::size_t i = 0; i < c.args.size(); ++i, p = p->next) {
      ASSERT_NE(p, nullptr) << key;
      tree_eval::Value v;
      if (c.args[i][0] == '[') v.array = arrays[i] = ParseArray(c.args[i]);
      else if (c.args[i] == "o") v.i = 1;
      else v.i = std::stoll(c.args[i]);
      ev.vars[p] = v;
    }
    std::string got;
    try {
      tree_eval::Value r = ev.Run(bodies[key]);
      const std::string descriptor = Str(DataFlow::GetCPValue(
          classes[c.cls], classes[c.cls]->methods[MethodIndex(classes[c.cls], c.method)].descriptorIndex));
      const char ret = descriptor.back();
      got = "r=" + (ret == 'V' ? std::string("void") : ret == 'Z' ? std::string(r.i != 0 ? "true" : "false")
                                                                  : std::to_string(r.i));
    } catch (const tree_eval::Thrown&) {
      got = "r=throws";
    } catch (const tree_eval::Unsupported& u) {
      ADD_FAILURE() << key << ": " << u.what << "\n" << TreeText::Node(bodies[key]);
      continue;
    }
    for (std::size_t i = 0; i < arrays.size(); ++i)
      if (arrays[i] != nullptr) got += " a" + std::to_string(i) + "=" + ArrayText(arrays[i]);
    if (c.expected.find(" count=") != std::string::npos) {
      std::int64_t count = 0;
      for (auto& [o, v] : ev.vars)
        if (o->name != nullptr && Str(o->name) == "count" && o != nullptr && o->lev == 0) count = v.i;
      got += " count=" + std::to_string(count);
    }
    ++evaluated;
    thrown += static_cast<std::size_t>(ev.raised);
    EXPECT_EQ(got, c.expected) << key << "(" << testing::PrintToString(c.args) << ")\n"
                               << TreeText::Node(bodies[key]);
  }
  EXPECT_GT(evaluated, 300u);
  EXPECT_GT(thrown, 5u);
}

}  // namespace
