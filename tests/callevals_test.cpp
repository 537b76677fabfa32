// The calls and array loops of opt/CallEvals.java translated and optimised
// with inlining, recursive and quasi-inlining, tail-call elimination and
// loop versioning on, then run by the tree evaluator case by case: each
// case ends as it ends under java (callevals.txt), with the same result or
// the same exception after the same writes to the class's fields.  An
// access out of range that no check guards fails the case.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "natcomp/env/xiEnv.h"
#include "natcomp/model/TreeText.h"
#include "natcomp/model/pcK.h"
#include "natcomp/treeopt/pcConst.h"
#include "natcomp/treeopt/tests/TreeEval.h"
#include "platform/host/HostClasses.h"
#include "platform/host/HostInputs.h"
#include "platform/host/HostTable.h"
#include "tests/e2e_support.h"

namespace e2e {
namespace {

const std::string kClasses = std::string(NC_OPT_CLASSES) + "/classes";

struct Case {
  std::string line;  // as java printed it
  std::string name;
  std::vector<std::int64_t> args;
  std::string result;  // the number, or "threw " and the exception's class
};

std::vector<Case> ReadCases() {
  std::vector<Case> cases;
  std::ifstream in(NC_OPT_CALLEVALS);
  for (std::string line; std::getline(in, line);) {
    Case c;
    c.line = line;
    std::size_t eq = line.find(" = ");
    std::istringstream words(line.substr(0, eq));
    words >> c.name;
    for (std::int64_t a; words >> a;) c.args.push_back(a);
    c.result = line.substr(eq + 3);
    cases.push_back(c);
  }
  return cases;
}

// The optimiser, then the cases over the class's optimised trees (the
// library drops the bodies once the class is compiled).
class EvaluatingOptimiser : public pcConst::const_rec {
public:
  std::vector<Case> cases;
  std::vector<std::string> outcomes;
  std::string trees;

  void OptimiseUnit(pcK::object_rec* unit) override {
    pcConst::const_rec::OptimiseUnit(unit);
    if (unit->name == nullptr || unit->name->Text() != "opt/CallEvals") return;
    treeopt_test::TreeEval eval;  // one run: the cases share the fields
    for (const Case& c : cases) outcomes.push_back(Run(eval, unit, c));
  }

private:
  std::string Run(treeopt_test::TreeEval& eval, pcK::object_rec* unit, const Case& c) {
    pcK::object_rec* proc = nullptr;
    for (pcK::object_rec* o = unit->type->members; o != nullptr; o = o->next)
      if ((o->mode == pcK::ob_proc || o->mode == pcK::ob_xproc) && o->name != nullptr && o->name->Text() == c.name)
        proc = o;
    if (proc == nullptr || proc->val == nullptr) return "no method " + c.name;
    try {
      return std::to_string(eval.Call(proc, c.args));
    } catch (const treeopt_test::Thrown& t) {
      // The evaluator names the exceptions of the checks; an explicit throw
      // (the fixture's throws are all IllegalStateException) is "thrown".
      const std::string what = t.what();
      return "threw java.lang." + (what == "thrown" ? std::string("IllegalStateException") : what);
    } catch (const std::exception& e) {
      trees += c.name + ":\n" + TreeText::Node(proc->val->r) + "\n";
      return std::string("evaluation failed: ") + e.what();
    }
  }
};

class CallEvals : public InProcessLibrary {
protected:
  void SetUp() override {
    NC_NEED(std::filesystem::exists(NC_OPT_CALLEVALS) &&
                std::filesystem::exists(std::string(NC_JDK_CLASSES) + "/java/lang/Object.class"),
            "optimiser fixtures, their java results or JDK classes not built");
    InProcessLibrary::SetUp();
  }
};

TEST_F(CallEvals, OptimisedCallsEndAsUnderJava) {
  const std::vector<Case> cases = ReadCases();
  ASSERT_GE(cases.size(), 30u);
  // Loop versioning is part of the library as natc runs it.
  ASSERT_NE(pcConst::st.loopVersHook, nullptr);
  for (const char* o : {"PROCINLINE", "RECURSINLINE", "QUASIINLINE", "TAILRECURSION", "LOOPVERS"})
    nc::Nil(xiEnv::config)->SetOption(nc::Chars(o), true);
  auto* optimiser = nc::New<EvaluatingOptimiser>();
  optimiser->cases = cases;
  pcK::const_rec* saved = pcK::const_;
  pcK::const_ = optimiser;

  const bool ok = CompileClassFiles({kClasses + "/opt/CallEvals.class"}, {kClasses, NC_JDK_CLASSES});
  pcK::const_ = saved;
  const char* message = xcJIT::GetErrorMessage();
  ASSERT_TRUE(ok) << (message != nullptr ? message : "");

  ASSERT_EQ(optimiser->outcomes.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(optimiser->outcomes[i], cases[i].result) << cases[i].line;
  EXPECT_EQ(optimiser->trees, "");
}

}  // namespace
}  // namespace e2e
