// Throughput of instruction selection, in tree nodes per second.
//
// Builds a fixed corpus of procedures (chains of diamonds and loops over a
// dozen int locals, each node computing sums, scaled indexes and loads and
// stores through addresses), makes them ready for the machine (SSA,
// pre-generation, loops, colouring) and builds their forests; then times
// trial passes of labelling and reduction (the x86 rules' stand-ins, the
// null emitter) and prints the tree nodes labelled and reduced per second.
#include <chrono>
#include <cstdio>
#include <random>

#include "natcomp/codegen/Calc.h"
#include "natcomp/codegen/ControlGraph.h"
#include "natcomp/codegen/ir.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcStandIns.h"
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
  ControlGraph::NewGraph(p);
  ir::NewLocals(p);
  ControlGraph::Init(p);
  for (int i = 0; i < kLocals; ++i) {
    std::int32_t l = ir::NewLocal(p, nc::StrOf("l"), -1, 4);
    p.locals[static_cast<std::size_t>(l)].typeClass = ir::tc_int;
    p.locals[static_cast<std::size_t>(l)].size = 4;
    if (i < 2) p.locals[static_cast<std::size_t>(l)].lflags = ir::lf_param;
  }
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
  for (int d = 0; d < diamonds; ++d) {
    std::int32_t a = ControlGraph::AddNode(p), b = ControlGraph::AddNode(p), join = ControlGraph::AddNode(p);
    end(head, ir::o_ifle, 2);
    ControlGraph::NewArc(p, head, a, 0, 0);
    ControlGraph::NewArc(p, head, b, 0, 0);
    for (std::int32_t arm : {a, b}) {
      body(arm, 3);
      end(arm, ir::o_goto, 0);
      ControlGraph::NewArc(p, arm, join, 0, 0);
    }
    body(join, 2);
    if (d % 4 == 3) {
      std::int32_t next = ControlGraph::AddNode(p);
      end(join, ir::o_ifle, 2);
      ControlGraph::NewArc(p, join, head, 0, 0);
      ControlGraph::NewArc(p, join, next, 0, 0);
      head = next;
    } else {
      head = join;
    }
  }
  end(head, ir::o_ret, 1);
  ControlGraph::KillUnreachableNodes(p, false);
}

std::int64_t Nodes(const RDefs::TREE* t) {
  if (t == nullptr) return 0;
  return 1 + Nodes(t->kid[0]) + Nodes(t->kid[1]);
}

}  // namespace

int main() {
  xmConfig::Init();
  xmConfig::SetManagers();
  pcNum::Init();
  pcStandIns::Init();
  pcK::RegisterBackend(pcStandIns::SetCode, nc::Chars("X86"));
  pcNum::Set();
  pcK::CreatePrimitiveTypes();
  ir::Init();
  ssa::Init();
  Optimize::Init();
  Calc::InitConstants();
  xiEnv::config->SetEquation(nc::Chars("ALIGNMENT"), nc::Chars("1"));
  opStd::Ini(pcK::NewStruct(pcK::ty_pointer), pcK::longint_type, pcK::NewStruct(pcK::ty_array));
  Polymorph::Init();

  const int procedures = 60, diamonds = 40, passes = 3;
  std::mt19937 rng(20261213);
  std::int64_t nodes = 0;
  double seconds = 0;
  for (int i = 0; i < procedures; ++i) {
    BitVect::defaultHeap->Reset();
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
      for (const RDefs::TREE* t = RDefs::Forest(p.order[static_cast<std::size_t>(k)]); t != nullptr; t = t->nextRoot)
        trees += Nodes(t);
    auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) Iselect_I::TrialPass(p);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nodes += trees * passes;
    Iselect::hook->FreeProcData(p);
  }
  std::printf("Instruction selection (labelling and reduction): %lld tree nodes in %.3f s: %.0f nodes per second\n",
              static_cast<long long>(nodes), seconds, static_cast<double>(nodes) / seconds);
  return 0;
}
