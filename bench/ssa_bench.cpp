// Throughput of SSA construction, in triads per second.
//
// Builds a fixed corpus of procedures (chains of diamonds and loops over a
// dozen int locals, each node assigning and reading locals, with calls that
// take a local's address) and converts each to SSA form, timing only the
// conversion; prints the triads the graphs held before conversion per
// second.
#include <chrono>
#include <cstdio>
#include <random>

#include "natcomp/codegen/Calc.h"
#include "natcomp/codegen/ControlGraph.h"
#include "natcomp/codegen/ir.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/pcStandIns.h"
#include "natcomp/triadopt/ssa.h"

namespace {

constexpr int kLocals = 12;

// One procedure of `diamonds` diamonds, every fourth closing a loop.
std::int64_t Build(ir::Proc& p, std::mt19937& rng, int diamonds) {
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
  for (int d = 0; d < diamonds; ++d) {
    std::int32_t a = ControlGraph::AddNode(p), b = ControlGraph::AddNode(p), join = ControlGraph::AddNode(p);
    end(head, ir::o_ifle, 2);
    ControlGraph::NewArc(p, head, a, 0, 0);
    ControlGraph::NewArc(p, head, b, 0, 0);
    for (std::int32_t arm : {a, b}) {
      body(arm, 4);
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
  return triads;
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
  Calc::InitConstants();

  const int procedures = 200, diamonds = 60;
  std::mt19937 rng(20261212);
  std::int64_t triads = 0;
  double seconds = 0;
  for (int i = 0; i < procedures; ++i) {
    BitVect::defaultHeap->Reset();
    ir::Proc p;
    triads += Build(p, rng, diamonds);
    auto start = std::chrono::steady_clock::now();
    ssa::ConvertToSSA(p);
    ssa::FreeLiveAtTop(p);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::printf("SSA construction: %lld triads in %.3f s: %.0f triads per second\n", static_cast<long long>(triads),
              seconds, static_cast<double>(triads) / seconds);
  return 0;
}
