// Shared set-up of the optimiser's tests: a fresh procedure with the locals
// of a small Java-like method (two parameters, own scalars, an outer local,
// an always-in-memory local, a record), helpers that build triads on them,
// a random program generator, and the verification run after every pass.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir.h"
#include "natcomp/ir/irDump.h"
#include "natcomp/ir/tests/GraphFixture.h"
#include "natcomp/codegen/tests/RecordingErrors.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/triadopt/tests/Interp.h"

namespace triadopt_test {

class ProgramTest : public graph_test::GraphTest {
public:
  void SetUp() override {
    graph_test::GraphTest::SetUp();
    saved_ = xiEnv::errors;
    xiEnv::errors = &errors;
    Optimize::Init();
  }
  void TearDown() override {
    xiEnv::errors = saved_;
    graph_test::GraphTest::TearDown();
  }

  // A local of the class and size; owner -1 own, >= 0 outer.
  std::int32_t AddLocal(const char* name, std::uint8_t cls, std::int32_t size, std::int16_t owner = -1,
                        std::uint64_t lflags = 0) {
    std::int32_t l = ir::NewLocal(P(), nc::StrOf(name), owner, 4);
    ir::LocalType& loc = P().locals[static_cast<std::size_t>(l)];
    loc.typeClass = cls;
    loc.size = size;
    loc.lflags = lflags;
    return l;
  }

  // The usual locals, then the heap pseudo-locals, and the tracked count.
  void StandardLocals() {
    p0 = AddLocal("p0", ir::tc_int, 4, -1, ir::lf_param);
    p1 = AddLocal("p1", ir::tc_int, 4, -1, ir::lf_param);
    a = AddLocal("a", ir::tc_int, 4);
    b = AddLocal("b", ir::tc_int, 4);
    c = AddLocal("c", ir::tc_int, 4);
    o = AddLocal("o", ir::tc_int, 4, 0);
    m = AddLocal("m", ir::tc_int, 4, -1, ir::lf_marked);
    r = AddLocal("r", ir::tc_rec, 8);
    FinishLocals();
  }
  void FinishLocals() {
    ir::SetHeapLocations(P());
    P().setWidth = P().nLocals;
  }

  // Operands.
  void Local(ir::Param* q, std::int32_t l) { ir::ParLocal(P(), q, l); }
  void Const(ir::Param* q, std::int32_t x, std::uint8_t size = 4) { ir::ParConst(q, Calc::CalcNewInt(x, size)); }
  void Addr(ir::Param* q, std::int32_t l, std::int32_t off) { ir::ParAddr(q, l, off); }
  void ProcOperand(ir::Param* q, std::int32_t n) {
    q->kind = ir::pk_proc;
    q->index = n;
    q->typeClass = ir::tc_ref;
    q->size = 4;
  }

  // A triad appended to node n (before nothing: callers add the end last).
  ir::Triade* Put(std::int32_t n, ir::Triade* t) {
    ControlGraph::PutTriadeLast(P(), t, n);
    return t;
  }
  // L := op(...) of class int 4 with k operands.
  ir::Triade* Def(std::uint8_t op, std::int32_t l, std::int32_t k, std::uint8_t cls = ir::tc_int,
                  std::uint8_t size = 4) {
    ir::Triade* t = ir::NewTriadeTagged(P(), k, op, ir::tag_local, cls, size);
    t->res = l;
    return t;
  }
  // A triad with a new variable as its result.
  ir::Triade* Temp(std::uint8_t op, std::int32_t k, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    ir::Triade* t = ir::NewTriadeInit(P(), k, op, cls, size);
    ir::SetResultNewVar(P(), t);
    return t;
  }
  ir::Triade* Plain(std::uint8_t op, std::int32_t k, std::uint8_t cls = ir::tc_int, std::uint8_t size = 4) {
    return ir::NewTriadeInit(P(), k, op, cls, size);
  }
  ir::Triade* Call(std::int32_t proc, std::int32_t args, bool inTry) {
    ir::Triade* t = ir::NewTriadeInit(P(), args + 1, ir::o_call, ir::tc_int, 4);
    ProcOperand(t->params[0], proc);
    if (!inTry) t->flags |= 1ull << 18;
    return t;
  }

  // The verifier and the invariant checker, as after every pass in tests.
  void Verify(const char* after) {
    SCOPED_TRACE(after);
    try {
      ControlGraph::CheckCorrectness(P());
      ControlGraph::CheckInvariants(P());
    } catch (const nc::InternalFailure& e) {
      ADD_FAILURE() << "verifier after " << after << ": " << e.what() << " (" << e.source() << ":" << e.line() << ")";
    }
  }

  // The SSA passes in the order of the pass list.
  void ToSSA() {
    ControlGraph::KillUnreachableNodes(P(), false);
    ControlGraph::FindDominators(P());
    Optimize::Init(P());
    ssa::ConvertToSSA(P());
    Verify("ConvertToSSA");
  }

  backend_test::RecordingErrors errors;
  std::int32_t p0 = -1, p1 = -1, a = -1, b = -1, c = -1, o = -1, m = -1, r = -1;

private:
  xiEnv::ErrorsDesc* saved_ = nullptr;
};

// The inputs the random-program tests run with: parameters, and the first
// value of the outer local.  `xs` are the first parameter's values; the
// second is 3 - x, the outer local's first value 5x + 2.
inline std::vector<interp::Input> RandomProgramInputs(std::initializer_list<std::int64_t> xs = {0, 1, 5, -3, 17}) {
  std::vector<interp::Input> in;
  for (std::int64_t x : xs) {
    interp::Input i;
    i.params = {x, 3 - x};
    i.outer = {x * 5 + 2};
    in.push_back(i);
  }
  return in;
}

// Whether every run of the procedure on the inputs ends within the
// interpreter's limit, with supported and defined operations only (a random
// program worth checking); the outcomes go to `outcomes` when given.
inline bool UsableRuns(ir::Proc& p, const std::vector<interp::Input>& inputs,
                       std::vector<interp::Outcome>* outcomes = nullptr) {
  bool usable = true;
  for (const interp::Input& in : inputs) {
    interp::Outcome outcome = interp::Run(p, in);
    const std::string& k = outcome.kind;
    if (k == "limit" || k == "unsupported" || k == "undefined") usable = false;
    if (outcomes != nullptr) outcomes->push_back(std::move(outcome));
  }
  return usable;
}

// Expects every run on the inputs to end as it did before; `stage` names
// the point reached in the message.
inline void ExpectSameOutcomes(ir::Proc& p, const std::vector<interp::Input>& inputs,
                               const std::vector<interp::Outcome>& before, std::string_view stage) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    interp::Outcome after = interp::Run(p, inputs[i]);
    EXPECT_EQ(after, before[i]) << "after " << stage << ": " << after.Text() << "\nbefore: " << before[i].Text();
  }
}

// Builds a random procedure on the standard locals: nodes with random
// bodies and ends, loops, two arcs from one node into a join, and, with
// `withTry`, an exception frame (setjmp node and handler entry) around
// calls and checks that may throw.
class RandomProgram {
public:
  RandomProgram(ProgramTest& t, std::mt19937& rng, bool withTry) : t_(t), rng_(rng), try_(withTry) {}

  void Build(std::int32_t nodes);

private:
  std::int32_t Pick(std::int32_t n) { return std::uniform_int_distribution<std::int32_t>(0, n - 1)(rng_); }
  std::int32_t ScalarLocal();
  void Operand(ir::Param* q);
  void Statement(std::int32_t n, bool inTry);
  void End(std::int32_t n, std::int32_t nodes);

  ProgramTest& t_;
  std::mt19937& rng_;
  bool try_;
};

// How a random-program test draws its programs: `seeds` programs, the
// generator of program k seeded with k * stride + offset, of 3 + k % spread
// nodes.
struct RandomSeeds {
  int seeds = 0;
  std::uint32_t stride = 1;
  std::uint32_t offset = 0;
  int spread = 1;
  bool withTry = false;
};

// Runs the passes under test over random programs: each program is built
// and verified; one whose runs on the inputs are not all usable is
// skipped; else `passes` gets the outcomes before, runs the passes and
// checks (ExpectSameOutcomes), and returns the dumps of the forms between.
// The first program that fails is shown before, between and after; more
// than a quarter of the programs must be kept.
inline void RunRandomPrograms(ProgramTest& t, const RandomSeeds& s, const std::vector<interp::Input>& inputs,
                              const std::function<std::string(const std::vector<interp::Outcome>&)>& passes) {
  int kept = 0;
  for (int seed = 0; seed < s.seeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed) + (s.withTry ? " with try" : ""));
    t.Fresh();
    t.StandardLocals();
    std::mt19937 rng(static_cast<std::uint32_t>(seed) * s.stride + s.offset);
    RandomProgram(t, rng, s.withTry).Build(3 + seed % s.spread);
    ControlGraph::KillUnreachableNodes(t.P(), false);
    t.Verify("building");
    std::vector<interp::Outcome> before;
    if (!UsableRuns(t.P(), inputs, &before)) continue;
    ++kept;
    const std::string program = irDump::Render(t.P(), 'b', "before");
    const std::string between = passes(before);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << program << "\n" << between << "\n" << irDump::Render(t.P(), 'o', "after");
      return;
    }
  }
  EXPECT_GT(kept, s.seeds / 4);
}

}  // namespace triadopt_test
