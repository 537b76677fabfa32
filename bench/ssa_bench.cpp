// Throughput of SSA construction, in triads per second.
//
// Builds a fixed corpus of procedures (chains of diamonds and loops over a
// dozen int locals, each node assigning and reading locals, with calls that
// take a local's address) and converts each to SSA form, timing only the
// conversion; prints the triads the graphs held before conversion per
// second.
#include <random>

#include "bench/BenchSupport.h"
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir.h"
#include "natcomp/triadopt/ssa.h"

namespace {

constexpr int kLocals = 12;

// One procedure of `diamonds` diamonds, every fourth closing a loop.
std::int64_t Build(ir::Proc& p, std::mt19937& rng, int diamonds) {
  bench::StartProc(p);
  for (int i = 0; i < kLocals; ++i) bench::AddLocal(p, ir::tc_int, 4, i < 2);
  ir::SetHeapLocations(p);
  p.setWidth = p.nLocals;
  std::int64_t triads = 0;
  auto pick = [&rng] { return std::uniform_int_distribution<std::int32_t>(0, kLocals - 1)(rng); };
  auto body = [&](std::int32_t n, int count) {
    for (int k = 0; k < count; ++k) {
      ir::Triade* t = ir::NewTriadeTagged(p, 2, ir::o_add, ir::tag_local, ir::tc_int, 4);
      t->res = pick();
      ir::ParLocal(p, t->params[0], pick());
      ir::ParLocal(p, t->params[1], pick());
      ControlGraph::PutTriadeLast(p, t, n);
      ++triads;
    }
    if (rng() % 8 == 0) {
      ir::Triade* call = ir::NewTriadeInit(p, 2, ir::o_call, ir::tc_int, 4);
      call->params[0]->kind = ir::pk_proc;
      call->params[0]->typeClass = ir::tc_ref;
      call->params[0]->size = 4;
      ir::ParAddr(call->params[1], pick(), 0);
      call->flags |= ssa::tf_outsideTry;
      ControlGraph::PutTriadeLast(p, call, n);
      ++triads;
    }
  };
  auto end = [&](std::int32_t n, std::uint8_t op, std::int32_t k) {
    ir::Triade* t = ir::NewTriadeInit(p, k, op, ir::tc_int, 4);
    for (ir::Param* q : t->params) ir::ParLocal(p, q, pick());
    ControlGraph::PutTriadeLast(p, t, n);
    ++triads;
  };
  std::int32_t head = ControlGraph::AddNode(p);
  body(head, 3);
  bench::DiamondChain(p, head, diamonds, 4, body, end);
  return triads;
}

}  // namespace

int main() {
  bench::InitBackend();
  ssa::Init();
  Calc::InitConstants();

  const int procedures = 200, diamonds = 60;
  std::mt19937 rng(20261212);
  std::int64_t triads = 0;
  double seconds = 0;
  for (int i = 0; i < procedures; ++i) {
    ir::Proc p;
    triads += Build(p, rng, diamonds);
    seconds += bench::Seconds([&] {
      ssa::ConvertToSSA(p);
      ssa::FreeLiveAtTop(p);
    });
  }
  bench::PrintRate("SSA construction", triads, "triads", seconds, "triads");
  return 0;
}
