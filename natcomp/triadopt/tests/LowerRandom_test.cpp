// The loop optimiser and the lowering keep the meaning of random programs:
// after SSA form and dead-code removal, Modify.Decompose, OptimizeLoops
// (hoisting, sinking, strength reduction over loops of every shape the
// generator makes, with stores, partial accesses, calls, checks that trap
// and exception frames), Decompose.Do and InsertNodes, the interpreter
// gives the outcome it gave before, and the verifier passes after each.
#include <algorithm>
#include <limits>
#include <random>

#include "natcomp/ir/irDump.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/triadopt/optPasses.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/triadopt/KillDead.h"
#include "natcomp/triadopt/Modify.h"
#include "natcomp/triadopt/tests/LowerFixture.h"
#include "natcomp/triadopt/tests/ProgramFixture.h"

namespace triadopt_test {
namespace {

class LowerRandom : public ProgramTest {
public:
  void SetUp() override {
    ProgramTest::SetUp();
    Modify::Init();
    Decompose::Init();
  }
};

void RunSeeds(LowerRandom& t, bool withTry, int seeds) {
  const std::vector<interp::Input> inputs = RandomProgramInputs({0, 1, 5, -3, 17, 40});
  RunRandomPrograms(t, {seeds, 104729, withTry ? 3u : 0u, 7, withTry}, inputs,
                    [&](const std::vector<interp::Outcome>& before) {
                      t.ToSSA();
                      ssa::FreeLiveAtTop(t.P());
                      KillDead::KillDeadCode(t.P());
                      Modify::Decompose(t.P());
                      t.Verify("Modify.Decompose");
                      KillDead::KillDeadCode(t.P());
                      Modify::OptimizeLoops(t.P());
                      t.Verify("OptimizeLoops");
                      std::string looped = irDump::Render(t.P(), 'l', "after OptimizeLoops");
                      KillDead::KillDeadCode(t.P());
                      Decompose::Do(t.P());
                      ControlGraph::FindDominators(t.P());
                      t.Verify("Decompose.Do");
                      Modify::InsertNodes(t.P());
                      t.Verify("InsertNodes");
                      ExpectSameOutcomes(t.P(), inputs, before, "the passes");
                      return looped;
                    });
}

TEST_F(LowerRandom, LoopOptimisationAndLoweringKeepTheMeaning) { RunSeeds(*this, false, 400); }

TEST_F(LowerRandom, WithAnExceptionFrame) { RunSeeds(*this, true, 400); }

}  // namespace
}  // namespace triadopt_test

// Random counted loops, nested two deep, whose bodies hold products of the
// loop variable, invariant sums, abs, odd tests and switches on the loop
// variable, with bounds that are parameters or constants near the ends of
// int and steps of either sign: through the passes from UnrollFors to
// Decompose.Do in each mode of the pass list, and InsertNodes, every run
// that ends within the interpreter's limit ends as it did before, the loop
// counters and sums included.
namespace lower_test {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

class LowerRandomLoops : public LowerTest {
public:
  void Build(std::uint32_t seed) {
    rng_.seed(seed);
    Fresh();
    p0 = AddLocal("p0", ir::tc_int, 4, -1, ir::lf_param);
    p1 = AddLocal("p1", ir::tc_int, 4, -1, ir::lf_param);
    s = AddLocal("s", ir::tc_int, 4);
    n = AddLocal("n", ir::tc_int, 4);
    a = AddLocal("a", ir::tc_int, 4);
    vars[0] = AddLocal("i", ir::tc_int, 4);
    vars[1] = AddLocal("j", ir::tc_int, 4);
    FinishLocals();
    std::int32_t cur = ControlGraph::AddNode(P());
    for (std::int32_t l : {s, n}) {
      ir::Triade* zero = Def(ir::o_assign, l, 1);
      Const(zero->params[0], 0);
      Put(cur, zero);
    }
    ir::Triade* inv = Def(ir::o_xor, a, 2);
    Local(inv->params[0], p0);
    Const(inv->params[1], 0x55);
    Put(cur, inv);
    cur = Loop(cur, 0);
    if (Pick(3) == 0) cur = Loop(cur, 0);
    ir::Triade* observe = Call(interp::kObserve, 2, false);
    Local(observe->params[1], n);
    Local(observe->params[2], s);
    Put(cur, observe);
    ir::Triade* ret = Plain(ir::o_ret, 1);
    Local(ret->params[0], s);
    Put(cur, ret);
  }

  std::int32_t p0 = -1, p1 = -1, s = -1, n = -1, a = -1;
  std::int32_t vars[2] = {-1, -1};

private:
  std::int32_t Pick(std::int32_t k) { return std::uniform_int_distribution<std::int32_t>(0, k - 1)(rng_); }

  void Goto(std::int32_t from, std::int32_t to) { End(from, Plain(ir::o_goto, 0), {to}); }

  // A bound: a parameter, the outer loop variable, or a constant.
  void Bound(ir::Param* q, std::int32_t depth) {
    static constexpr std::int32_t kConsts[] = {0, 1, 2, 7, 12, -3, -10, kMax, kMax - 4, kMin, kMin + 3};
    std::int32_t k = Pick(depth > 0 ? 5 : 4);
    if (k == 0) Local(q, p0);
    else if (k == 1) Local(q, p1);
    else if (k == 4) Local(q, vars[0]);
    else Const(q, kConsts[Pick(std::size(kConsts))]);
  }

  // FOR v := start TO limit BY step DO body END, from node cur; answers the
  // node after the loop.
  std::int32_t Loop(std::int32_t cur, std::int32_t depth) {
    static constexpr std::int32_t kSteps[] = {1, -1, 2, -2, 3, -3, 4, 8, -8};
    const std::int32_t v = vars[depth];
    const std::int32_t step = kSteps[Pick(std::size(kSteps))];
    ir::Triade* f = Def(ir::o_for, v, 3);
    Bound(f->params[0], depth);
    Bound(f->params[1], depth);
    Const(f->params[2], step);
    const std::int32_t head = ControlGraph::AddNode(P());
    const std::int32_t exit = ControlGraph::AddNode(P());
    End(cur, f, {head, exit});
    const std::int32_t last = Body(head, depth);
    ir::Triade* fe = Def(ir::o_forend, v, 3);
    Local(fe->params[0], v);
    ir::CopyParam(P(), f->params[1], fe->params[1], false);
    Const(fe->params[2], step);
    End(last, fe, {head, exit});
    return exit;
  }

  // s := s op x, x a triad's new variable.
  void Accumulate(std::int32_t node, ir::Triade* x, bool times3 = false) {
    Put(node, x);
    ir::Triade* acc = Def(ir::o_add, s, 2);
    if (times3) {
      ir::Triade* m = Temp(ir::o_mul, 2);
      Local(m->params[0], s);
      Const(m->params[1], 3);
      Put(node, m);
      ir::ParVarUse(P(), acc->params[0], m->res);
    } else {
      Local(acc->params[0], s);
    }
    ir::ParVarUse(P(), acc->params[1], x->res);
    Put(node, acc);
  }

  std::int32_t Body(std::int32_t cur, std::int32_t depth) {
    const std::int32_t v = vars[depth];
    ir::Triade* count = Def(ir::o_add, n, 2);
    Local(count->params[0], n);
    Const(count->params[1], 1);
    Put(cur, count);
    for (std::int32_t k = Pick(4); k >= 0; --k) {
      switch (Pick(depth == 0 ? 7 : 6)) {
        case 0: {  // s := s * 3 + v
          ir::Triade* x = Temp(ir::o_assign, 1);
          Local(x->params[0], v);
          Accumulate(cur, x, true);
          break;
        }
        case 1: {  // s := s + v * k
          static constexpr std::int32_t kFactors[] = {2, 4, 5, 8, 12, -3};
          ir::Triade* x = Temp(ir::o_mul, 2);
          Local(x->params[0], v);
          Const(x->params[1], kFactors[Pick(std::size(kFactors))]);
          Accumulate(cur, x);
          break;
        }
        case 2: {  // s := s + (a + p1 + v)
          ir::Triade* x = Temp(ir::o_add, 3);
          Local(x->params[0], a);
          Local(x->params[1], v);
          Local(x->params[2], p1);
          Accumulate(cur, x);
          break;
        }
        case 3: {  // s := s + abs(v)
          ir::Triade* x = Temp(ir::o_abs, 1);
          Local(x->params[0], v);
          Accumulate(cur, x);
          break;
        }
        case 4: {  // IF ODD(v) THEN s := s + 1 ELSE s := s - 7 END
          ir::Triade* odd = Plain(ir::o_ifodd, 1);
          Local(odd->params[0], v);
          const std::int32_t yes = ControlGraph::AddNode(P()), no = ControlGraph::AddNode(P());
          const std::int32_t join = ControlGraph::AddNode(P());
          End(cur, odd, {yes, no});
          for (auto [node, add] : {std::pair{yes, 1}, {no, -7}}) {
            ir::Triade* x = Temp(ir::o_assign, 1);
            Const(x->params[0], add);
            Accumulate(node, x);
            Goto(node, join);
          }
          cur = join;
          break;
        }
        case 5: {  // a switch on v: some labels and ranges, a default
          static constexpr std::int64_t kFirst[] = {-6, 0, kMax - 9, kMin};
          std::int64_t at = kFirst[Pick(4)];
          std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
          // Gaps wide enough to split the labels into groups of their own.
          static constexpr std::int64_t kGaps[] = {0, 1, 2, 5, 9};
          for (std::int32_t r = Pick(6) + 1; r > 0 && at <= kMax; --r) {
            at = std::min<std::int64_t>(at + kGaps[Pick(5)], kMax);
            std::int64_t hi = std::min<std::int64_t>(at + (Pick(3) == 0 ? Pick(4) : 0), kMax);
            ranges.emplace_back(static_cast<std::int32_t>(at), static_cast<std::int32_t>(hi));
            at = hi + 1;
          }
          const auto k = static_cast<std::int32_t>(ranges.size());
          ir::Triade* q = Plain(ir::o_case, 2 * k + 1);
          q->flags |= ir::tf_silent;
          Local(q->params[0], v);
          const std::int32_t join = ControlGraph::AddNode(P());
          std::vector<std::int32_t> targets;
          for (std::int32_t r = 0; r <= k; ++r) {
            if (r < k) {
              Const(q->params[2 * r + 1], ranges[static_cast<std::size_t>(r)].first);
              Const(q->params[2 * r + 2], ranges[static_cast<std::size_t>(r)].second);
            }
            const std::int32_t t = ControlGraph::AddNode(P());
            ir::Triade* x = Temp(ir::o_assign, 1);
            Const(x->params[0], 100 * (r + 1));
            Accumulate(t, x);
            Goto(t, join);
            targets.push_back(t);
          }
          for (std::int32_t t : targets) ControlGraph::NewArc(P(), cur, t, 1, 0);
          Put(cur, q);
          cur = join;
          break;
        }
        default: {  // an inner loop, entered from a node of its own
          const std::int32_t before = ControlGraph::AddNode(P());
          Goto(cur, before);
          cur = Loop(before, depth + 1);
          break;
        }
      }
    }
    return cur;
  }

  std::mt19937 rng_;
};

std::vector<interp::Input> LoopInputs() {
  std::vector<interp::Input> in;
  for (auto [x, y] : std::initializer_list<std::pair<std::int64_t, std::int64_t>>{
           {0, 5}, {3, 3}, {5, 0}, {-4, 4}, {1, 9}, {kMax - 6, kMax}, {kMin, kMin + 5}, {kMax, kMax - 7},
           {kMin + 7, kMin}, {kMax - 2, 3}}) {
    interp::Input i;
    i.params = {x, y};
    in.push_back(i);
  }
  return in;
}

// Runs the lowered procedure on every input whose run before the passes
// ended within the interpreter's limit and compares the outcomes; false
// (with the program and the result added to the failure) when one differs.
bool SameOutcomes(ir::Proc& p, const std::vector<interp::Outcome>& before, const std::string& program,
                  std::int32_t& compared) {
  std::size_t i = 0;
  for (const interp::Input& in : LoopInputs()) {
    const interp::Outcome& expected = before[i++];
    if (expected.kind == "limit") continue;
    EXPECT_EQ(expected.kind, "ret") << expected.Text() << "\n" << program;
    ++compared;
    interp::Outcome after = interp::Run(p, in);
    EXPECT_EQ(after, expected) << "p0=" << in.params[0] << " p1=" << in.params[1];
  }
  if (!::testing::Test::HasFailure()) return true;
  ADD_FAILURE() << program << "\n" << irDump::Render(p, 'o', "after");
  return false;
}

TEST_F(LowerRandomLoops, CountedLoopsKeepTheirMeaningInEveryMode) {
  std::int32_t compared = 0;
  for (std::uint32_t seed = 0; seed < 150; ++seed) {
    Build(seed);
    std::vector<interp::Outcome> before;
    for (const interp::Input& in : LoopInputs()) before.push_back(interp::Run(P(), in));
    for (const Mode& mode : kModes) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " " + mode.name);
      Build(seed);
      const std::string program = irDump::Render(P(), 'b', "before");
      Lower(mode);
      Modify::InsertNodes(P());
      Verify("InsertNodes");
      if (!SameOutcomes(P(), before, program, compared)) return;
    }
  }
  EXPECT_GT(compared, 1000);
}

// The same loops through the pass table, in the order of the pass list
// from UnrollFors to the machine-level simplification: the simplifier runs
// before the lowering, between it and the lowering of high-level triads,
// and after; with NOOPTIMIZE only the lowering runs.
TEST_F(LowerRandomLoops, ThroughThePassTableWithTheSimplifier) {
  optPasses::Init();
  const PassTable::Passes& t = PassTable::passes;
  std::int32_t compared = 0;
  for (std::uint32_t seed = 1000; seed < 1250; ++seed) {
    Build(seed);
    std::vector<interp::Outcome> before;
    for (const interp::Input& in : LoopInputs()) before.push_back(interp::Run(P(), in));
    for (bool optimize : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (optimize ? "" : " NOOPTIMIZE"));
      Build(seed);
      const std::string program = irDump::Render(P(), 'b', "before");
      opAttrs::target.option_word = optimize ? 0 : kNoOptimize;
      try {
        ControlGraph::KillUnreachableNodes(P(), false);
        t.UnrollFors(P());
        ControlGraph::FindDominators(P());
        t.OptimizeInit(P());
        t.ConvertToSSA(P());
        t.FreeLiveAtTop(P());
        if (optimize) {
          t.KillDeadCode(P());
          P().opt.machineLevel = false;
          t.OptimizeGraph(P());
          t.FindIfChains(P());
          t.FindOdds(P());
          t.FindExtraDeps(P());
        }
        t.ModifyDecompose(P());
        Verify("Decompose");
        if (optimize) {
          t.KillDeadCode(P());
          t.OptimizeLoops(P());
          Verify("OptimizeLoops");
          t.OptimizeGraph(P());
          t.KillDeadCode(P());
        }
        t.DecomposeDo(P());
        ControlGraph::FindDominators(P());
        Verify("DecomposeDo");
        if (optimize) {
          P().opt.machineLevel = true;
          t.OptimizeGraph(P());
        }
        t.InsertNodes(P());
        Verify("InsertNodes");
      } catch (const nc::InternalFailure& e) {
        ADD_FAILURE() << e.what() << "\n" << program;
        return;
      }
      if (!SameOutcomes(P(), before, program, compared)) return;
    }
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
}  // namespace lower_test
