// Shared set-up of the machine-preparation tests: a fresh procedure on the
// optimiser tests' locals, a compilation's routine and prototype tables
// (for the run-time calls), the x86 hooks installed, the colouring check on
// after every ColorVariables, options set by name for one test, and random
// programs made ready for colouring.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "natcomp/ir/irDump.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"
#include "natcomp/util/Str.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/DAG_I.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/PrepGen_I.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/tests/StandIns.h"

namespace x86_test {

class MachineTest : public triadopt_test::ProgramTest {
public:
  // Every procedure takes the stand-ins (while they are active) and the
  // allocator's switches.
  void ProcMade(ir::Proc& p) override {
    r386::StandIn::Attach(p);
    reg386::StandIn::Attach(p);
  }
  void SetUp() override {
    triadopt_test::ProgramTest::SetUp();
    opAttrs::target.option_word = 0;
    xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars("1"));
    opStd::Ini(opAttrs::unit, pcK::NewStruct(pcK::ty_pointer), pcK::std_types.longint_type, pcK::NewStruct(pcK::ty_array));
    PrepGen_I::Init();
    DAG_I::Init();
    Color::Init();
    irDump::Configure("", {}, true);
  }
  void TearDown() override {
    ClearOptions();
    irDump::Configure("", {}, false);
    Color::ResetAfterProc();
    RDefs::ForgetTrees(P());
    opStd::Exi(opAttrs::unit);
    opAttrs::target.option_word = 0;
    triadopt_test::ProgramTest::TearDown();
  }

  // Sets an option by name until the end of the test.
  void Option(const char* name, bool value = true) {
    xiEnv::config->SetOption(nc::Chars(name), value);
    options_.push_back(name);
  }

  // Sets the options back.
  void ClearOptions() {
    for (const std::string& name : options_) xiEnv::config->SetOption(nc::Chars(name.c_str()), false);
    options_.clear();
  }

  // The triads of node n, in order.
  std::vector<ir::Triade*> Triads(std::int32_t n) {
    std::vector<ir::Triade*> out;
    for (ir::Triade* t = N(n).first; t != nullptr; t = t->next) out.push_back(t);
    return out;
  }
  std::vector<std::uint8_t> Ops(std::int32_t n) {
    std::vector<std::uint8_t> out;
    for (ir::Triade* t : Triads(n)) out.push_back(t->op);
    return out;
  }

  // A triad that defines a new variable, appended to node n.
  ir::Triade* VarDef(std::int32_t n, std::uint8_t op, std::int32_t k, std::uint8_t cls = ir::tc_int,
                     std::uint8_t size = 4) {
    return Put(n, Temp(op, k, cls, size));
  }
  // v := #x (o_assign of class int and the size) at the end of node n.
  std::int32_t ConstVar(std::int32_t n, std::int32_t x, std::uint8_t size = 4) {
    ir::Triade* t = VarDef(n, ir::o_assign, 1, ir::tc_int, size);
    Const(t->params[0], x, size);
    return t->res;
  }
  void Use(ir::Param* q, std::int32_t v) { ir::ParVarUse(P(), q, v); }

  std::vector<interp::Input> Inputs() { return triadopt_test::RandomProgramInputs(); }

  // A random program in SSA form, prepared for the machine, its loops found;
  // false when it does not run to an outcome the tests compare.
  bool PreparedRandom(std::uint32_t seed, std::int32_t nodes, bool withTry, std::vector<interp::Outcome>* before) {
    Fresh();
    StandardLocals();
    std::mt19937 rng(seed);
    triadopt_test::RandomProgram(*this, rng, withTry).Build(nodes);
    ControlGraph::KillUnreachableNodes(P(), false);
    if (before != nullptr)
      for (const interp::Input& in : Inputs()) {
        before->push_back(interp::Run(P(), in));
        const std::string& k = before->back().kind;
        if (k == "limit" || k == "unsupported" || k == "undefined") return false;
      }
    ToSSA();
    ssa::FreeLiveAtTop(P());
    PrepGen::Prepare(P());
    Verify("Prepare");
    ControlGraph::FindLoops(P());
    return true;
  }

private:
  std::vector<std::string> options_;
};

}  // namespace x86_test
