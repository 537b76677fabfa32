// Decompose: the lowering of counted loops (and, through Modify_case.cpp,
// of multi-way branches), and InsertNodes.
//
// Decompose requires SSA form; it keeps it.  A counted loop
//   N: ... o_for(start, limit, step) -> header, exit
//   E: ... o_forend(i, limit, step) -> header, exit
// becomes an entry test in N (start <= limit, or limit <= start counting
// down) and, at its end, one of three forms:
//   - constant trip: both bounds constant and fewer than two iterations:
//     the back arc goes, E ends in a goto;
//   - plain: i' := i + step; branch on i' <= limit (the form of a loop whose
//     stepped value cannot pass the limit's type);
//   - counted: the trip count (hi - lo) div |step| + 1 is computed as an
//     unsigned number before the loop and a down-counter in the header
//     runs it out (the form for loops whose stepped value might wrap, and
//     for loops whose variable only feeds additions and multiplications
//     that strength reduction will turn into additions anyway).
// Breaks the derived graph information; leaves the dominators computed.
#include "natcomp/triadopt/Modify.h"

#include <vector>

#include "natcomp/ir/Calc.h"
#include "natcomp/ir/ControlGraph.h"
#include "natcomp/ir/PassTable.h"
#include "natcomp/codegen/opAttrs.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/triadopt/Analysis.h"
#include "natcomp/triadopt/Modify_internal.h"
#include "natcomp/triadopt/Optimize.h"
#include "natcomp/util/Module.h"

namespace Modify {

using ir::Param;
using ir::Proc;
using ir::Triade;

namespace detail {

Param* NewOperand(Proc& p) {
  Param* q = nullptr;
  ir::NewParam(p, q);
  return q;
}

Param* Detached(Proc& p, const Param* q) {
  Param* c = NewOperand(p);
  ir::CopyParam(p, q, c, false);
  c->opFlags = q->opFlags;
  return c;
}

void SetConst(Param* q, pcK::value_rec* v) {
  std::uint8_t flags = q->opFlags;
  ir::ParConst(q, v);
  q->opFlags = flags;
}

__int128 Whole(pcK::value_rec* v) {
  std::uint8_t cls = Calc::CalcTypeClass(v);
  std::int8_t size = Calc::CalcSize(v);
  __int128 x = Calc::CalcToInt64(v, 8);
  if (cls == ir::tc_unsigned && size == 8 && x < 0) x += static_cast<__int128>(1) << 64;
  return x;
}

__int128 Whole(const Param* q) { return Whole(q->Value()); }

}  // namespace detail

using namespace detail;

namespace {

constexpr std::uint64_t kStartNotNegative = 1ull << 12;
constexpr std::uint64_t kUnsignedCompare = 1ull << 30;
constexpr std::uint32_t kNoOptimize = 0x20;

bool IsIntConst(const Param* q) { return q->kind == ir::pk_intconst; }

// The state of the counted loop being lowered.
struct ForLoop {
  Proc& p;
  Triade* forTriade = nullptr;     // the o_for (deleted once its node is lowered)
  std::int32_t forNode = 0;
  std::int32_t headerNode = 0;
  std::int32_t forEndNode = 0;
  // The o_for's operands and result type, kept after it is deleted.
  Param* start = nullptr;
  Param* limit = nullptr;
  Param* stepOperand = nullptr;    // |step| in the loop's class and size
  Param* stepUnsigned = nullptr;   // |step| as unsg of countSize
  std::uint8_t cls = 0, size = 0;  // the o_for's result class and size
  std::uint8_t opCls = 0, opSize = 0;
  std::uint64_t forFlags = 0;
  xiEnv::TPOS forPos;
  bool stepUp = false;
  std::uint8_t countSize = 4;
  std::uint8_t loopClass = 0;

  explicit ForLoop(Proc& proc) : p(proc) {}

  void Lower(std::int32_t n);
  void LowerForEnd();
  bool SimpleStepSafe(Triade* fe);
  bool OnlyLinearUses(std::int32_t v, const Triade* exclude, std::int32_t depth);
  Param* MakeTripCount(const Param* lo, const Param* hi, Triade* before);
  void MakeCountedLoopEnd(Param* count);
  Triade* StepAdd(Triade* fe);
};

void ForLoop::Lower(std::int32_t n) {
  Triade* f = Node(p, n).last;
  forNode = n;
  forTriade = f;
  cls = f->resClass;
  size = f->resSize;
  opCls = f->opClass;
  opSize = f->opSize;
  forFlags = f->flags;
  forPos = f->pos;
  countSize = size < 4 ? 4 : size;
  Param* step = f->params[2];
  NC_ASSERT_CODE(IsIntConst(step), nc::kAssertBackEnd);
  stepUp = Calc::CalcCompareInt(pcK::sb_gtr, step->Value(), 0, cls, size);
  SetConst(step, Calc::CalcUnaryOp(pcK::su_abs, cls, size, step->Value()));
  stepOperand = Detached(p, step);
  stepUnsigned = NewOperand(p);
  ir::ParConst(stepUnsigned, Calc::CalcConvertChecked(step->Value(), cls, ir::tc_unsigned, size, countSize));
  start = Detached(p, f->params[0]);
  limit = Detached(p, f->params[1]);

  // The entry test.
  if (Node(p, n).nSucc == 1) {
    ControlGraph::AddGoto(p, n);
    Node(p, n).last->pos = forPos;
  } else {
    Triade* test = ir::NewTriadeInit(p, 2, ir::o_ifle, cls, size);
    test->pos = forPos;
    test->flags |= ir::tf_silent;
    ir::CopyParam(p, stepUp ? start : limit, test->params[0], true);
    ir::CopyParam(p, stepUp ? limit : start, test->params[1], true);
    ControlGraph::InsertTriadeBefore(p, test, f);
  }

  // The loop variable's first value is the start itself.
  if (f->tag == ir::tag_var) {
    for (Param* u = ir::FirstVarUse(p, f->res); u != nullptr; u = u->nextUse)
      if (u->triade->op == ir::o_fi && u->pos.PosLineIsNull()) ir::SetParamPos(u, forPos);
    ControlGraph::ReplaceTriadeBy(p, f, f->params[0]);
  }
  if (f->node != ir::kNoNode) ControlGraph::KillTriade(p, f);
  forTriade = nullptr;

  // The header: past the gotos that lead from N into the loop.
  std::int32_t cur = n;
  std::int32_t h = Succ(p, n, 0);
  while (Node(p, h).nPred == 1) {
    Triade* last = Node(p, h).last;
    if (last == nullptr || last->op != ir::o_goto) return;
    cur = h;
    h = Succ(p, h, 0);
  }
  if (Node(p, h).nPred != 2) return;
  headerNode = h;
  // The loop's end: back from the header's other predecessor past gotos.
  std::int32_t e = Pred(p, h, 0) == cur ? Pred(p, h, 1) : Pred(p, h, 0);
  for (;;) {
    Triade* last = Node(p, e).last;
    if (last == nullptr || last->op != ir::o_goto) break;
    if (e == h || e == 0 || Node(p, e).nPred == 0) return;
    e = Pred(p, e, 0);
  }
  Triade* last = Node(p, e).last;
  if (last == nullptr || last->op != ir::o_forend) return;
  forEndNode = e;
  LowerForEnd();
}

// A := FE's current value plus (or minus) the step; A takes over FE's
// result.
Triade* ForLoop::StepAdd(Triade* fe) {
  Triade* a = ir::NewTriadeInit(p, 2, ir::o_add, fe->resClass, fe->resSize);
  a->pos = fe->pos;
  a->flags |= ir::tf_silent;
  ir::CopyParam(p, fe->params[0], a->params[0], true);
  ir::CopyParam(p, stepOperand, a->params[1], true);
  if (!stepUp) a->params[1]->opFlags = 1;
  ControlGraph::InsertTriadeBefore(p, a, fe);
  if (fe->tag == ir::tag_var) ir::SetVarDef(p, fe->res, a);
  else ir::SetResultNewVar(p, a);
  fe->tag = ir::tag_none;
  return a;
}

void ForLoop::LowerForEnd() {
  Triade* fe = Node(p, forEndNode).last;
  NC_ASSERT_CODE(IsIntConst(fe->params[2]), nc::kAssertBackEnd);
  // The pre-header: a node of its own between N and the header.
  if (Succ(p, forNode, 0) == headerNode) ControlGraph::SplitArc(p, SuccArc(p, forNode, 0));
  std::int32_t pre = Succ(p, forNode, 0);
  ControlGraph::FindDominators(p);
  ControlGraph::FindArcsDominators(p);

  // Constant trip count.
  if (IsIntConst(start) && IsIntConst(limit)) {
    __int128 step = Whole(stepOperand);
    __int128 q = stepUp ? (Whole(limit) - Whole(start)) / step : (Whole(start) - Whole(limit)) / step;
    if (q == 0) {
      // The body runs once: no back arc, the next value is the current one.
      std::int32_t v = fe->tag == ir::tag_var ? fe->res : -1;
      if (v >= 0) {
        ControlGraph::ReplaceVarBy(p, v, fe->params[0]);
        ir::FreeVar(p, v);
      }
      ControlGraph::KillTriade(p, fe);
      ControlGraph::AddGoto(p, forEndNode);
      if (Node(p, forEndNode).nSucc == 2) ControlGraph::KillArc(p, SuccArc(p, forEndNode, 0));
      return;
    }
  }

  if (SimpleStepSafe(fe)) {
    Triade* a = StepAdd(fe);
    Triade* cmp = ir::NewTriadeInit(p, 2, ir::o_ifle, fe->resClass, fe->resSize);
    cmp->pos = fe->pos;
    if ((fe->flags & ir::tf_silent) != 0) cmp->flags |= ir::tf_silent;
    // The stepped value may pass the signed maximum when only the start is
    // known not to be negative: it is compared with the limit unsigned.
    if (loopClass != cls) cmp->flags |= kUnsignedCompare;
    ir::ParVarUse(p, cmp->params[stepUp ? 0 : 1], a->res);
    ir::CopyParam(p, limit, cmp->params[stepUp ? 1 : 0], true);
    ControlGraph::InsertTriadeBefore(p, cmp, fe);
    ControlGraph::KillTriade(p, fe);
    return;
  }

  Triade* before = Node(p, pre).last;
  Param* count = stepUp ? MakeTripCount(start, limit, before) : MakeTripCount(limit, start, before);
  MakeCountedLoopEnd(count);
}

bool ForLoop::SimpleStepSafe(Triade* fe) {
  loopClass = cls;
  Param* bound = NewOperand(p);
  bool safe;
  if (stepUp) {
    ir::ParConst(bound, Calc::CalcArith(pcK::sb_minus, cls, size, Calc::CalcMaxOf(cls, size), stepOperand->Value()));
    safe = Analysis::ProveRelation(p, limit, bound, cls, size, fe);
    if (!safe) {
      if (loopClass == ir::tc_int) {
        loopClass = ir::tc_unsigned;
        safe = (forFlags & kStartNotNegative) != 0 ||
               Analysis::ProveRelationSwapped(p, start, p.opt.zeroConsts[ir::tc_int][size], ir::tc_int, size, fe);
      }
    }
  } else {
    ir::ParConst(bound, Calc::CalcArith(pcK::sb_plus, cls, size, Calc::CalcMinOf(loopClass, size), stepOperand->Value()));
    safe = Analysis::ProveRelationSwapped(p, limit, bound, cls, size, fe);
  }
  if (!safe) return false;
  if ((opAttrs::target.option_word & kNoOptimize) != 0) return true;
  const Param* current = fe->params[0];
  if (current->kind != ir::pk_var) return true;
  return !OnlyLinearUses(current->index, fe, 0);
}

// Every use of v outside `exclude` is linear arithmetic: a sum with no
// other variable operand whose own result is used linearly, or a product
// with a constant that strength reduction takes.
bool ForLoop::OnlyLinearUses(std::int32_t v, const Triade* exclude, std::int32_t depth) {
  if (depth > 64) return false;
  for (Param* u = ir::FirstVarUse(p, v); u != nullptr; u = u->nextUse) {
    Triade* t = u->triade;
    if (t == exclude) continue;
    if ((t->flags & (ir::tf_mayTrap | ir::tf_checkOverflow)) != 0) return false;
    if (t->op == ir::o_add) {
      for (Param* q : t->params)
        if (q != u && q->kind == ir::pk_var) return false;
      if (t->tag != ir::tag_var || !OnlyLinearUses(t->res, exclude, depth + 1)) return false;
    } else if (t->op == ir::o_mul) {
      if (t->params.size() != 2) return false;
      Param* c = t->params[1 - u->paramNo];
      if (!IsIntConst(c) || !opTune::Current()->ReduceMulByConst(c->Value(), t->resClass, t->resSize)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// (hi - lo) div |step| + 1 as unsg of countSize, computed before `before`.
Param* ForLoop::MakeTripCount(const Param* lo, const Param* hi, Triade* before) {
  Param* result = NewOperand(p);
  if (IsIntConst(lo) && IsIntConst(hi)) {
    auto conv = [&](const Param* q) {
      return Calc::CalcConvertChecked(q->Value(), opCls, ir::tc_unsigned, opSize, countSize);
    };
    pcK::value_rec* d = Calc::CalcArith(pcK::sb_minus, ir::tc_unsigned, countSize, conv(hi), conv(lo));
    pcK::value_rec* q = Calc::CalcArith(pcK::sb_div, ir::tc_unsigned, countSize, d, stepUnsigned->Value());
    ir::ParConst(result, Calc::CalcArith(pcK::sb_plus, ir::tc_unsigned, countSize, q,
                                         Calc::CalcMake(1, ir::tc_unsigned, countSize)));
    return result;
  }
  auto newTemp = [&](std::uint8_t op, std::int32_t n) {
    Triade* t = ir::NewTriadeInit(p, n, op, ir::tc_unsigned, countSize);
    ir::SetResultNewVar(p, t);
    return t;
  };
  auto conv = [&](const Param* q) {
    Triade* c = ir::NewTriadeInit(p, 1, ir::o_conv, opCls, opSize);
    c->resClass = ir::tc_unsigned;
    c->resSize = countSize;
    ir::CopyParam(p, q, c->params[0], true);
    ir::SetResultNewVar(p, c);
    ControlGraph::InsertTriadeBefore(p, c, before);
    return c;
  };
  Triade* ch = conv(hi);
  Triade* cl = conv(lo);
  Triade* d = newTemp(ir::o_add, 2);
  d->pos = forPos;
  ir::ParVarUse(p, d->params[0], ch->res);
  ir::ParVar(p, d->params[1], cl->res, true, 1);
  ControlGraph::InsertTriadeBefore(p, d, before);
  Triade* last = d;
  if (!Calc::CalcIsOne(stepUnsigned->Value(), ir::tc_unsigned, countSize)) {
    Triade* q = newTemp(ir::o_div, 2);
    q->pos = forPos;
    ir::ParVarUse(p, q->params[0], d->res);
    ir::CopyParam(p, stepUnsigned, q->params[1], true);
    ControlGraph::InsertTriadeBefore(p, q, before);
    last = q;
  }
  Triade* e = newTemp(ir::o_add, 2);
  e->pos = forPos;
  ir::ParVarUse(p, e->params[0], last->res);
  ir::ParConst(e->params[1], Calc::CalcMake(1, ir::tc_unsigned, countSize));
  ControlGraph::InsertTriadeBefore(p, e, before);
  ir::ParVar(p, result, e->res, false, 0);
  return result;
}

// The loop ends by counting the trip count down to zero.
void ForLoop::MakeCountedLoopEnd(Param* count) {
  Triade* fe = Node(p, forEndNode).last;
  StepAdd(fe);
  Triade* phi = ir::NewTriadeInit(p, 2, ir::o_fi, ir::tc_unsigned, countSize);
  ir::SetResultNewVar(p, phi);
  ControlGraph::PutTriadeFirst(p, phi, headerNode);
  Triade* dec = ir::NewTriadeInit(p, 2, ir::o_add, ir::tc_unsigned, countSize);
  ir::SetResultNewVar(p, dec);
  dec->pos = fe->pos;
  ControlGraph::InsertTriadeBefore(p, dec, fe);
  Triade* test = ir::NewTriadeInit(p, 2, ir::o_ifeq, ir::tc_unsigned, countSize);
  test->pos = fe->pos;
  ControlGraph::InsertTriadeBefore(p, test, fe);
  std::int32_t k = ControlGraph::PredIndex(p, SuccArc(p, forEndNode, 0));
  NC_ASSERT_CODE(k == 0 || k == 1, nc::kAssertBackEnd);
  ir::CopyParam(p, count, phi->params[1 - k], true);
  ir::ParVarUse(p, phi->params[k], dec->res);
  ir::ParVarUse(p, dec->params[0], phi->res);
  ir::ParConst(dec->params[1], Calc::CalcMake(1, ir::tc_unsigned, countSize));
  dec->params[1]->opFlags = 1;
  ir::ParVarUse(p, test->params[0], dec->res);
  ir::ParConst(test->params[1], Calc::CalcMake(0, ir::tc_unsigned, countSize));
  ControlGraph::ExchangeSuccessors(p, forEndNode);
  ControlGraph::KillTriade(p, fe);
}

}  // namespace

void Decompose(Proc& p) {
  ControlGraph::FindDominators(p);
  CaseArrays work;
  const std::int32_t count = p.nNodes;
  std::vector<bool> aliveAtStart(static_cast<std::size_t>(count));
  for (std::int32_t n = 0; n < count; ++n) aliveAtStart[static_cast<std::size_t>(n)] = Node(p, n).alive;
  for (std::int32_t n = count - 1; n >= 0; --n) {
    if (!Node(p, n).alive) continue;
    Triade* last = Node(p, n).last;
    if (last == nullptr) continue;
    if (last->op == ir::o_for) {
      ForLoop(p).Lower(n);
      ControlGraph::FindDominators(p);
    } else if (last->op == ir::o_case && aliveAtStart[static_cast<std::size_t>(n)]) {
      LowerCase(p, n, work);
      ControlGraph::FindDominators(p);
    }
  }
}

void InsertNodes(Proc& p) {
  const std::int32_t count = p.nNodes;
  for (std::int32_t n = 0; n < count; ++n) {
    if (!Node(p, n).alive || Node(p, n).nSucc <= 1) continue;
    for (std::int32_t i = 0; i < Node(p, n).nSucc; ++i) {
      Triade* first = Node(p, Succ(p, n, i)).first;
      if (first != nullptr && first->op == ir::o_fi) ControlGraph::SplitArc(p, SuccArc(p, n, i));
    }
  }
}

void Init() {
  NC_INIT_ONCE();
  Optimize::Init();
  Analysis::Init();
  ControlGraph::Init();
  opTune::Init();
  Calc::Init();
  PassTable::Install(PassTable::passes.UnrollFors, UnrollFors);
  PassTable::Install(PassTable::passes.ModifyDecompose, Decompose);
  PassTable::Install(PassTable::passes.OptimizeLoops, OptimizeLoops);
  PassTable::Install(PassTable::passes.InsertNodes, InsertNodes);
}

}  // namespace Modify
