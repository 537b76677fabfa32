// Throughput of the triad optimiser and lowering, in triads per second.
//
// Builds a fixed corpus of procedures as the code generator leaves them
// before SSA form (counted loops, nested two deep, with products of the
// loop variable and invariants in their bodies; switches of dense and
// sparse labels; 8-byte comparisons and logic; integer abs) and runs on
// each the passes of the pass list from ConvertToSSA to Optimize.Done,
// timing only those; prints the triads the graphs held before the passes
// per second.
#include <random>

#include "bench/BenchSupport.h"
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/ir/ir.h"
#include "natcomp/ir/opTune_I.h"
#include "natcomp/triadopt/Decompose.h"
#include "natcomp/x86/x86Passes.h"

namespace {

constexpr int kLocals = 10;

class Builder {
public:
  Builder(ir::Proc& p, std::mt19937& rng) : p_(p), rng_(rng) {}

  std::int64_t Build(int pieces) {
    bench::StartProc(p_);
    // Every local is a parameter: the simplifier stops at a use of a local
    // that may have no value.
    for (int i = 0; i < kLocals; ++i) Local(ir::tc_int, 4, true);
    for (int i = 0; i < 2; ++i) longs_[i] = Local(ir::tc_int, 8, true);
    ir::SetHeapLocations(p_);
    Decompose::Init(p_);
    p_.setWidth = p_.nLocals;
    cur_ = ControlGraph::AddNode(p_);
    for (int k = 0; k < pieces; ++k) {
      switch (k % 4) {
        case 0: Loop(2); break;
        case 1: Switch(); break;
        case 2: Longs(); break;
        default: Loop(1); break;
      }
    }
    ir::Triade* ret = Triade(ir::o_ret, 1, ir::tc_int, 4);
    ir::ParLocal(p_, ret->params[0], Pick());
    Put(ret);
    ControlGraph::KillUnreachableNodes(p_, false);
    return triads_;
  }

private:
  std::int32_t Local(std::uint8_t cls, std::int32_t size, bool param) { return bench::AddLocal(p_, cls, size, param); }
  std::int32_t Pick() { return std::uniform_int_distribution<std::int32_t>(0, kLocals - 1)(rng_); }
  ir::Triade* Triade(std::uint8_t op, std::int32_t n, std::uint8_t cls, std::uint8_t size) {
    ++triads_;
    return ir::NewTriadeInit(p_, n, op, cls, size);
  }
  void Put(ir::Triade* t) { ControlGraph::PutTriadeLast(p_, t, cur_); }
  // l := op(x, y) on int locals, or with a constant.
  void Assign(std::uint8_t op, std::int32_t l, std::int32_t x, std::int32_t y, std::int32_t c = 0) {
    ir::Triade* t = Triade(op, 2, ir::tc_int, 4);
    t->tag = ir::tag_local;
    t->res = l;
    ir::ParLocal(p_, t->params[0], x);
    if (y >= 0) ir::ParLocal(p_, t->params[1], y);
    else ir::ParConst(t->params[1], Calc::CalcInt(c, 4));
    Put(t);
  }
  void Body(std::int32_t counter) {
    std::int32_t a = Pick(), b = Pick();
    Assign(ir::o_mul, Pick(), counter, -1, 12);
    Assign(ir::o_add, a, a, b);
    Assign(ir::o_mul, b, a, -1, 7);
    Assign(ir::o_add, Pick(), Pick(), counter);
  }
  // A counted loop (an inner one inside when depth is 2).
  void Loop(int depth) {
    std::int32_t counter = Pick();
    std::int32_t body = ControlGraph::AddNode(p_), exit = ControlGraph::AddNode(p_);
    ir::Triade* f = Triade(ir::o_for, 3, ir::tc_int, 4);
    f->tag = ir::tag_local;
    f->res = counter;
    ir::ParConst(f->params[0], Calc::CalcInt(0, 4));
    ir::ParLocal(p_, f->params[1], Pick());
    ir::ParConst(f->params[2], Calc::CalcInt(rng_() % 2 == 0 ? 1 : 3, 4));
    Put(f);
    ControlGraph::NewArc(p_, cur_, body, 1, 0);
    ControlGraph::NewArc(p_, cur_, exit, 0, 0);
    cur_ = body;
    Body(counter);
    if (depth > 1) Loop(depth - 1);
    Body(counter);
    ir::Triade* fe = Triade(ir::o_forend, 3, ir::tc_int, 4);
    fe->tag = ir::tag_local;
    fe->res = counter;
    ir::ParLocal(p_, fe->params[0], counter);
    ir::CopyParam(p_, f->params[1], fe->params[1], true);
    ir::CopyParam(p_, f->params[2], fe->params[2], true);
    Put(fe);
    ControlGraph::NewArc(p_, cur_, body, 1, 0);
    ControlGraph::NewArc(p_, cur_, exit, 1, 0);
    cur_ = exit;
  }
  // A switch of 12 labels, dense or sparse, every target joining after it.
  void Switch() {
    const int labels = 12;
    const bool sparse = rng_() % 2 == 0;
    ir::Triade* q = Triade(ir::o_case, 2 * labels + 1, ir::tc_int, 4);
    ir::ParLocal(p_, q->params[0], Pick());
    std::int32_t join = ControlGraph::AddNode(p_);
    std::int32_t from = cur_;
    for (int k = 0; k < labels; ++k) {
      std::int32_t v = sparse ? k * 1000 - 5000 : k;
      ir::ParConst(q->params[2 * k + 1], Calc::CalcInt(v, 4));
      ir::ParConst(q->params[2 * k + 2], Calc::CalcInt(v, 4));
      std::int32_t target = ControlGraph::AddNode(p_);
      ControlGraph::NewArc(p_, from, target, 1, 0);
      cur_ = target;
      Assign(ir::o_add, Pick(), Pick(), -1, k);
      Put(Triade(ir::o_goto, 0, ir::tc_void, 0));
      ControlGraph::NewArc(p_, target, join, 1, 0);
    }
    std::int32_t other = ControlGraph::AddNode(p_);
    ControlGraph::NewArc(p_, from, other, 1, 0);
    cur_ = other;
    Put(Triade(ir::o_goto, 0, ir::tc_void, 0));
    ControlGraph::NewArc(p_, other, join, 1, 0);
    ControlGraph::PutTriadeLast(p_, q, from);
    cur_ = join;
  }
  // An 8-byte comparison choosing between an xor and an abs.
  void Longs() {
    ir::Triade* le = Triade(ir::o_ifle, 2, ir::tc_int, 8);
    ir::ParLocal(p_, le->params[0], longs_[0]);
    ir::ParLocal(p_, le->params[1], longs_[1]);
    Put(le);
    std::int32_t yes = ControlGraph::AddNode(p_), no = ControlGraph::AddNode(p_), join = ControlGraph::AddNode(p_);
    ControlGraph::NewArc(p_, cur_, yes, 1, 0);
    ControlGraph::NewArc(p_, cur_, no, 1, 0);
    cur_ = yes;
    ir::Triade* x = Triade(ir::o_xor, 2, ir::tc_int, 8);
    x->tag = ir::tag_local;
    x->res = longs_[0];
    ir::ParLocal(p_, x->params[0], longs_[0]);
    ir::ParLocal(p_, x->params[1], longs_[1]);
    Put(x);
    Put(Triade(ir::o_goto, 0, ir::tc_void, 0));
    ControlGraph::NewArc(p_, yes, join, 1, 0);
    cur_ = no;
    ir::Triade* abs = Triade(ir::o_abs, 1, ir::tc_int, 4);
    abs->tag = ir::tag_local;
    abs->res = Pick();
    ir::ParLocal(p_, abs->params[0], Pick());
    Put(abs);
    Put(Triade(ir::o_goto, 0, ir::tc_void, 0));
    ControlGraph::NewArc(p_, no, join, 1, 0);
    cur_ = join;
  }

  ir::Proc& p_;
  std::mt19937& rng_;
  std::int32_t cur_ = 0;
  std::int32_t longs_[2] = {0, 0};
  std::int64_t triads_ = 0;
};

// The passes of the pass list from ConvertToSSA to Optimize.Done, through
// the code generator's pass table.
void Optimise(ir::Proc& p) {
  const PassTable::Passes& t = PassTable::passes;
  ControlGraph::FindDominators(p);
  t.OptimizeInit(p);
  t.ConvertToSSA(p);
  t.FreeLiveAtTop(p);
  t.KillDeadCode(p);
  p.opt.machineLevel = false;
  t.OptimizeGraph(p);
  t.FindIfChains(p);
  t.FindOdds(p);
  t.FindExtraDeps(p);
  t.MultiallocOptimizeNew(p);
  t.ModifyDecompose(p);
  t.KillDeadCode(p);
  t.OptimizeLoops(p);
  t.OptimizeGraph(p);
  t.KillDeadCode(p);
  t.MultiallocOptimizeNew(p);
  t.DecomposeDo(p);
  ControlGraph::FindDominators(p);
  p.opt.machineLevel = true;
  t.OptimizeGraph(p);
  t.OptimizeDone(p);
}

}  // namespace

int main() {
  bench::InitBackend();
  opTune_I::Init();
  x86Passes::Init();
  Calc::InitConstants();

  const int procedures = 150, pieces = 40;
  std::mt19937 rng(20261213);
  std::int64_t triads = 0;
  double seconds = 0;
  for (int i = 0; i < procedures; ++i) {
    ir::Proc p;
    triads += Builder(p, rng).Build(pieces);
    seconds += bench::Seconds([&] { Optimise(p); });
  }
  bench::PrintRate("Triad optimiser and lowering", triads, "triads", seconds, "triads");
  return 0;
}
