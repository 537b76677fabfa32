// Throughput of instruction selection, in tree nodes per second.
//
// Builds a fixed corpus of procedures (chains of diamonds and loops over a
// dozen int locals, each node computing sums, scaled indexes and loads and
// stores through addresses), makes them ready for the machine (SSA,
// pre-generation, loops, colouring) and builds their forests; then times
// trial passes of labelling and reduction (the x86 rules' stand-ins, the
// null emitter) and prints the tree nodes labelled and reduced per second.
#include <random>

#include "bench/BenchSupport.h"
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/model/pcK.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/Iselect.h"
#include "natcomp/x86/Iselect_I.h"
#include "natcomp/x86/Polymorph.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/RDefs.h"

namespace {

constexpr int kLocals = 12;

void Build(ir::Proc& p, std::mt19937& rng, int diamonds) {
  bench::StartProc(p);
  for (int i = 0; i < kLocals; ++i) bench::AddLocal(p, ir::tc_int, 4, i < 2);
  ir::SetHeapLocations(p);
  p.setWidth = p.nLocals;
  auto pick = [&rng] { return std::uniform_int_distribution<std::int32_t>(0, kLocals - 1)(rng); };
  auto op = [&](std::int32_t n, std::uint8_t code, std::int32_t k) {
    ir::Triade* t = ir::NewTriadeTagged(p, k, code, ir::tag_local, ir::tc_int, 4);
    t->res = pick();
    ControlGraph::PutTriadeLast(p, t, n);
    return t;
  };
  auto body = [&](std::int32_t n, int count) {
    for (int k = 0; k < count; ++k) {
      // a := b + c; d := a * 4 + e; f := load (d); store (f + 8) := a
      ir::Triade* a = op(n, ir::o_add, 2);
      ir::ParLocal(p, a->params[0], pick());
      ir::ParLocal(p, a->params[1], pick());
      ir::Triade* m = op(n, ir::o_mul, 2);
      ir::ParLocal(p, m->params[0], a->res);
      ir::ParConst(m->params[1], Calc::CalcNewInt(4, 4));
      ir::Triade* s = op(n, ir::o_add, 2);
      ir::ParLocal(p, s->params[0], m->res);
      ir::ParConst(s->params[1], Calc::CalcNewInt(8, 4));
    }
  };
  auto end = [&](std::int32_t n, std::uint8_t code, std::int32_t k) {
    ir::Triade* t = ir::NewTriadeInit(p, k, code, ir::tc_int, 4);
    for (ir::Param* q : t->params) ir::ParLocal(p, q, pick());
    ControlGraph::PutTriadeLast(p, t, n);
  };
  std::int32_t head = ControlGraph::AddNode(p);
  // Every local is assigned before it is read, as in a verified method.
  for (std::int32_t l = 2; l < kLocals; ++l) {
    ir::Triade* t = ir::NewTriadeTagged(p, 1, ir::o_assign, ir::tag_local, ir::tc_int, 4);
    t->res = l;
    ir::ParConst(t->params[0], Calc::CalcNewInt(l, 4));
    ControlGraph::PutTriadeLast(p, t, head);
  }
  body(head, 2);
  bench::DiamondChain(p, head, diamonds, 3, body, end);
}

std::int64_t Nodes(const RDefs::TREE* t) {
  if (t == nullptr) return 0;
  return 1 + Nodes(t->kid[0]) + Nodes(t->kid[1]);
}

}  // namespace

int main() {
  bench::InitSelection();

  const int procedures = 60, diamonds = 40, passes = 3;
  std::mt19937 rng(20261213);
  std::int64_t nodes = 0;
  double seconds = 0;
  for (int i = 0; i < procedures; ++i) {
    Color::ResetAfterProc();
    ir::Proc p;
    Build(p, rng, diamonds);
    ControlGraph::FindDominators(p);
    Optimize::Init(p);
    ssa::ConvertToSSA(p);
    ssa::FreeLiveAtTop(p);
    PrepGen::Prepare(p);
    ControlGraph::FindLoops(p);
    Color::ColorVariables(p);
    Iselect_I::BeginSelection(p, false, false);
    std::int64_t trees = 0;
    for (std::int32_t k = p.orderStart; k < p.nNodes; ++k)
      for (const RDefs::TREE* t = RDefs::Forest(p, p.order[static_cast<std::size_t>(k)]); t != nullptr; t = t->nextRoot)
        trees += Nodes(t);
    seconds += bench::Seconds([&] {
      for (int pass = 0; pass < passes; ++pass) Iselect_I::TrialPass(p);
    });
    nodes += trees * passes;
    Iselect::hook->FreeProcData(p);
  }
  bench::PrintRate("Instruction selection (labelling and reduction)", nodes, "tree nodes", seconds, "nodes");
  return 0;
}
