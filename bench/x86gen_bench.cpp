// Throughput of x86 code generation, in triads per second.
//
// Builds a fixed corpus of large procedures (chains of diamonds and loops
// over int and double locals; every node computes integer sums and scaled
// values, floating products and sums, and calls an external procedure with
// two arguments; half the branches compare doubles), makes them ready for
// the machine (SSA, pre-generation, loops, colouring), then times the
// generation of each: the trial rounds with the null emitter and the final
// round with the binary encoder, the x86 rule actions for real.
#include <chrono>
#include <cstdio>
#include <random>

#include "bench/BenchSupport.h"
#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/ir.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/codegen/opStd.h"
#include "natcomp/emit/CodeDef.h"
#include "natcomp/emit/Emit.h"
#include "natcomp/emit/EmitBin.h"
#include "natcomp/emit/LinkProc.h"
#include "natcomp/emit/Options.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/env/xmConfig.h"
#include "natcomp/model/pcK.h"
#include "natcomp/model/pcNum.h"
#include "natcomp/model/tests/pcStandIns.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/x86/Color.h"
#include "natcomp/x86/DAG_I.h"
#include "natcomp/x86/Iselect.h"
#include "natcomp/x86/Polymorph.h"
#include "natcomp/x86/PrepGen.h"
#include "natcomp/x86/PrepGen_I.h"
#include "natcomp/x86/RDefs.h"
#include "natcomp/x86/r386.h"

namespace {

constexpr int kInts = 10, kReals = 6;

// An external procedure of two int parameters returning an int, removing
// its own arguments.
std::int32_t Callee() {
  std::int16_t proto = -1;
  opProcs::Proto_rec* r = nullptr;
  opProcs::new_proto(proto, r);
  r->lang = 0;
  r->pushOrder = 1;
  r->resClass = ir::tc_int;
  r->resSize = 4;
  r->resLoc = opProcs::loc_intResult;
  std::int32_t offset = opProcs::first_param_offset;
  for (int i = 0; i < 2; ++i) {
    r->protoParams.push_back({opProcs::kValueParam, 0, ir::tc_int, 4, opProcs::loc_memory, offset});
    offset += 4;
  }
  r->nParams = 2;
  auto* obj = nc::New<pcK::object_rec>();
  pcK::InitObject(obj, pcK::ob_proc);
  obj->name = nc::StrOf("callee");
  std::int32_t n = opProcs::new_proc(obj);
  opProcs::procTables.procs[static_cast<std::size_t>(n)].proto = proto;
  opProcs::procTables.procs[static_cast<std::size_t>(n)].pflags = opProcs::pf_external;
  return n;
}

void Build(ir::Proc& p, std::mt19937& rng, int diamonds, std::int32_t callee, std::int64_t& triads) {
  ControlGraph::NewGraph(p);
  ir::NewLocals(p);
  ControlGraph::Init(p);
  for (int i = 0; i < kInts + kReals; ++i) {
    bool real = i >= kInts;
    std::int32_t l = ir::NewLocal(p, nc::StrOf(real ? "d" : "l"), -1, 4);
    ir::LocalType& loc = p.locals[static_cast<std::size_t>(l)];
    loc.typeClass = real ? ir::tc_float : ir::tc_int;
    loc.size = real ? 8 : 4;
    if (i < 2) {
      loc.lflags = ir::lf_param;
      loc.frameOffset = 4 + 4 * i;
    }
  }
  ir::SetHeapLocations(p);
  p.setWidth = p.nLocals;
  auto pickInt = [&rng] { return std::uniform_int_distribution<std::int32_t>(0, kInts - 1)(rng); };
  auto pickReal = [&rng] { return std::uniform_int_distribution<std::int32_t>(kInts, kInts + kReals - 1)(rng); };
  auto put = [&](std::int32_t n, ir::Triade* t) {
    ControlGraph::PutTriadeLast(p, t, n);
    ++triads;
    return t;
  };
  auto def = [&](std::int32_t n, std::uint8_t code, std::int32_t k, bool real, std::int32_t to) {
    ir::Triade* t = ir::NewTriadeTagged(p, k, code, ir::tag_local, real ? ir::tc_float : ir::tc_int, real ? 8 : 4);
    t->res = to;
    return put(n, t);
  };
  auto body = [&](std::int32_t n, int count) {
    for (int k = 0; k < count; ++k) {
      // a := b + c; a := a * 4 + 8; x := y * z; x := x + w; a := callee(a, b)
      ir::Triade* a = def(n, ir::o_add, 2, false, pickInt());
      ir::ParLocal(p, a->params[0], pickInt());
      ir::ParLocal(p, a->params[1], pickInt());
      ir::Triade* m = def(n, ir::o_mul, 2, false, a->res);
      ir::ParLocal(p, m->params[0], a->res);
      ir::ParConst(m->params[1], Calc::CalcNewInt(4, 4));
      ir::Triade* x = def(n, ir::o_mul, 2, true, pickReal());
      ir::ParLocal(p, x->params[0], pickReal());
      ir::ParLocal(p, x->params[1], pickReal());
      ir::Triade* s = def(n, ir::o_add, 2, true, x->res);
      ir::ParLocal(p, s->params[0], x->res);
      ir::ParLocal(p, s->params[1], pickReal());
      ir::Triade* c = ir::NewTriadeTagged(p, 3, ir::o_call, ir::tag_local, ir::tc_int, 4);
      c->res = m->res;
      c->params[0]->kind = ir::pk_proc;
      c->params[0]->index = callee;
      c->params[0]->typeClass = ir::tc_ref;
      c->params[0]->size = 4;
      c->proto = opProcs::procTables.procs[static_cast<std::size_t>(callee)].proto;
      ir::ParLocal(p, c->params[1], m->res);
      ir::ParLocal(p, c->params[2], pickInt());
      put(n, c);
    }
  };
  auto branch = [&](std::int32_t n, bool real) {
    ir::Triade* t = ir::NewTriadeInit(p, 2, ir::o_ifle, real ? ir::tc_float : ir::tc_int, real ? 8 : 4);
    for (ir::Param* q : t->params) ir::ParLocal(p, q, real ? pickReal() : pickInt());
    put(n, t);
  };
  auto end = [&](std::int32_t n, std::uint8_t code) { put(n, ir::NewTriadeInit(p, 0, code, ir::tc_void, 0)); };
  std::int32_t head = ControlGraph::AddNode(p);
  // Every local is assigned before it is read, as in a verified method.
  for (std::int32_t l = 2; l < kInts + kReals; ++l) {
    bool real = l >= kInts;
    ir::Triade* t = def(head, ir::o_assign, 1, real, l);
    if (real) {
      auto* v = nc::New<pcNum::double_value>();
      v->val = 0.5 * l;
      ir::ParConst(t->params[0], v);
      t->params[0]->typeClass = ir::tc_float;
      t->params[0]->size = 8;
    } else {
      ir::ParConst(t->params[0], Calc::CalcNewInt(l, 4));
    }
  }
  body(head, 1);
  for (int d = 0; d < diamonds; ++d) {
    std::int32_t a = ControlGraph::AddNode(p), b = ControlGraph::AddNode(p), join = ControlGraph::AddNode(p);
    branch(head, d % 2 == 1);
    ControlGraph::NewArc(p, head, a, 0, 0);
    ControlGraph::NewArc(p, head, b, 0, 0);
    for (std::int32_t arm : {a, b}) {
      body(arm, 2);
      end(arm, ir::o_goto);
      ControlGraph::NewArc(p, arm, join, 0, 0);
    }
    body(join, 1);
    if (d % 4 == 3) {
      std::int32_t next = ControlGraph::AddNode(p);
      branch(join, false);
      ControlGraph::NewArc(p, join, head, 0, 0);
      ControlGraph::NewArc(p, join, next, 0, 0);
      head = next;
    } else {
      head = join;
    }
  }
  ir::Triade* ret = ir::NewTriadeInit(p, 1, ir::o_ret, ir::tc_int, 4);
  ir::ParLocal(p, ret->params[0], pickInt());
  put(head, ret);
  ControlGraph::KillUnreachableNodes(p, false);
}

}  // namespace

int main() {
  bench::InitSelection();
  PrepGen_I::Init();
  DAG_I::Init();
  Color::Init();
  EmitBin::Init();
  CodeDef::Init();
  opAttrs::target.option_word = Options::kTrapStubs;
  opAttrs::target.profile_level = 0;
  opAttrs::target.target_cpu = Options::cpu_GENERIC;
  std::int32_t callee = Callee();

  const int procedures = 20, diamonds = 40;
  std::mt19937 rng(20261213);
  std::int64_t triads = 0, bytes = 0;
  double seconds = 0;
  for (int i = 0; i < procedures; ++i) {
    Color::ResetAfterProc();
    ir::Proc p;
    std::int64_t built = 0;
    Build(p, rng, diamonds, callee, built);
    ControlGraph::FindDominators(p);
    Optimize::Init(p);
    ssa::ConvertToSSA(p);
    ssa::FreeLiveAtTop(p);
    PrepGen::Prepare(p);
    ControlGraph::FindLoops(p);
    Color::ColorVariables(p);
    p.obj = nc::New<pcK::object_rec>();
    pcK::InitObject(p.obj, pcK::ob_proc);
    p.obj->name = nc::StrOf("proc");
    std::int64_t count = 0;
    for (std::int32_t n = 0; n < p.nNodes; ++n)
      for (const ir::Triade* t = p.nodes[static_cast<std::size_t>(n)].first; t != nullptr; t = t->next) ++count;
    r386::Output(p) = EmitBin::InitOutput(&opAttrs::unit);
    r386::Output(p)->Init();
    auto start = std::chrono::steady_clock::now();
    Iselect::hook->GenProc(p, false, false, false);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (CodeDef::segm_desc* seg = CodeDef::GetObjectSegment(p.obj)) bytes += seg->length;
    triads += count;
    Iselect::hook->FreeProcData(p);
    RDefs::ForgetTrees(p);
  }
  std::printf("x86 code generation (trial and final rounds): %lld triads in %.3f s: %.0f triads per second, %lld bytes\n",
              static_cast<long long>(triads), seconds, static_cast<double>(triads) / seconds,
              static_cast<long long>(bytes));
  return 0;
}
