// The graph simplifier: the fixed-point driver, the per-triad general
// rules, the removal of unused triads and the dispatch table by opcode,
// with the helpers the rule families share (Optimize_internal.h).
//
// Requires SSA form with access sets and Optimize.Init.  Keeps SSA form
// and, after a run, valid dominators, arc dominators and loops.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "natcomp/codegen/opE.h"
#include "natcomp/codegen/opProcs.h"
#include "natcomp/env/xiEnv.h"
#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Fail.h"

namespace Optimize {

using namespace detail;

// ---------------------------------------------------------------------------
// Shared helpers

namespace detail {

Param* SingleUse(const Proc& p, const Triade* t) {
  if (t->tag != ir::tag_var) return nullptr;
  Param* u = FirstUse(p, t->res);
  return u != nullptr && u->nextUse == nullptr ? u : nullptr;
}

bool TrapMarked(const Triade* t) { return Has(t, tf_trapMarks) || t->op == ir::o_newarr; }

bool Fits(const Param* q, std::uint8_t cls, std::uint8_t size) {
  if (!IsConst(q) || q->val == nullptr) return false;
  std::uint8_t c = q->typeClass, s = q->size;
  switch (cls) {
    case ir::tc_ref: return (c == ir::tc_int || c == ir::tc_ref) && s == 4;
    case ir::tc_zz: return c == ir::tc_int || c == ir::tc_unsigned || c == ir::tc_zz;
    case ir::tc_int:
    case ir::tc_unsigned: return (c == ir::tc_int || c == ir::tc_unsigned) && s == size;
    case ir::tc_rr: return true;
    default: return c == cls && s == size;
  }
}

bool IsZero(const Param* q, std::uint8_t cls, std::uint8_t size) {
  return Fits(q, cls, size) && Calc::CalcIsZero(q->Value(), cls, size);
}

bool IsOne(const Param* q, std::uint8_t cls, std::uint8_t size) {
  return Fits(q, cls, size) && Calc::CalcIsOne(q->Value(), cls, size);
}

bool IsIntValue(const Param* q, std::int32_t n, std::uint8_t cls, std::uint8_t size) {
  return IsIntConst(q) && Fits(q, cls, size) && Calc::CalcCompareInt(pcK::sb_equ, q->Value(), n, cls, size);
}

bool NegativeReal(const Param* q) { return q->kind == ir::pk_realconst && std::signbit(q->Value()->get_longreal()); }

Param* Scratch(Proc& p, pcK::value_rec* v) {
  ir::ParConst(p.opt.scratch, v);
  return p.opt.scratch;
}

Param* ScratchKind(Proc& p, pcK::value_rec* v, std::uint8_t kind) {
  ir::ParConstKind(p.opt.scratch, kind, v, 0);
  return p.opt.scratch;
}

Triade* ReplaceBy(Proc& p, Triade* t, Param* q) {
  Triade* next = t->next;
  p.opt.changed = true;
  if (t->tag != ir::tag_var) {
    ControlGraph::KillTriade(p, t);
    return next;
  }
  ControlGraph::ReplaceTriadeBy(p, t, q);
  if (t->node != ir::kNoNode) ControlGraph::KillTriade(p, t);
  return next;
}

Triade* ReplaceByConst(Proc& p, Triade* t, pcK::value_rec* v) { return ReplaceBy(p, t, Scratch(p, v)); }

Triade* Delete(Proc& p, Triade* t) {
  Triade* next = t->next;
  if (t->tag == ir::tag_var) ir::FreeVar(p, t->res);
  ControlGraph::KillTriade(p, t);
  p.opt.changed = true;
  return next;
}

Triade* Decide(Proc& p, Triade* t, std::int32_t k) {
  FoldBranch(p, t->node, k, true);
  p.opt.changed = true;
  return nullptr;
}

Triade* Trap(Proc& p, Triade* t, std::int32_t code) {
  MakeError(p, t, code);
  p.opt.changed = true;
  return nullptr;
}

std::int32_t CheckTrapCode(const Triade* t) {
  if (Has(t, tf_chkDivide)) return 6;
  if (Has(t, tf_chkIndex)) return 0;
  return 1;
}

void Warn(Proc& p, const Triade* t, std::int32_t k) {
  if (Silent(t) || t->pos.PosLineIsNull()) return;
  if (xiEnv::errors != nullptr) xiEnv::errors->WarningMsg(t->pos, k, nc::Args{});
  ir::TraceHook(p, '0', "Optimize.MakeWarn (0)");
}

void WarnKept(Proc& p, const Triade* t, std::int32_t k) {
  const Triade* key = reinterpret_cast<const Triade*>(reinterpret_cast<std::uintptr_t>(t) + (k == 903 ? 1 : 0));
  auto& seen = p.opt.warnedKept;
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  seen.push_back(key);
  Warn(p, t, k);
}

bool ProveLe(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  return Analysis::ProveRelation(p, a, b, cls, size, ctx);
}

bool ProveNonNegative(Proc& p, Param* a, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  Param* zero = p.opt.zeroConsts[cls][size];
  return zero != nullptr && Analysis::ProveRelation(p, zero, a, cls, size, ctx);
}

bool ProveNegative(Proc& p, Param* a, std::uint8_t cls, std::uint8_t size, Triade* ctx) {
  Param* zero = p.opt.zeroConsts[cls][size];
  return zero != nullptr && Analysis::ProveRelation2(p, a, zero, cls, size, ctx);
}

const Param* OnArc(const Proc& p, const Triade* t, const Param* q, std::int32_t k) {
  Triade* d = DefOf(p, q);
  if (d != nullptr && d->op == ir::o_fi && d->node == t->node) return d->params[k];
  return q;
}

Triade* CopyIntoPred(Proc& p, Triade* t, std::int32_t k) {
  Triade* copy = ir::CopyTriade(p, t, t->params.size());
  copy->tag = ir::tag_none;
  copy->readSet = copy->writeSet = nullptr;
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    ir::CopyParam(p, OnArc(p, t, t->params[i], k), copy->params[i], true);
    copy->params[i]->opFlags = t->params[i]->opFlags;
  }
  copy->flags |= ir::tf_silent;
  std::int32_t n = t->node;
  std::int32_t arc = Node(p, n).predArcs[static_cast<std::size_t>(k)];
  std::int32_t pred = Node(p, n).preds[static_cast<std::size_t>(k)];
  if (Node(p, pred).nSucc > 1) {
    bool keep = p.opt.sweeping && p.nNodes >= kManyNodes && p.loopsValid && p.nLoops == 0;
    bool orderValid = p.orderValid, domValid = p.domValid, arcDomValid = p.arcDomValid;
    pred = ControlGraph::SplitArc(p, arc);
    if (keep) {
      // A graph without cycles keeps none when an arc is split.
      ControlGraph::AfterSplit(p, pred, orderValid, domValid, arcDomValid);
      p.opt.splitKept = true;
    } else {
      p.opt.graphChanged = true;
    }
  }
  ControlGraph::InsertTriadeBefore(p, copy, Node(p, pred).last);
  if (p.opt.sweeping) p.opt.copiedInto.push_back(pred);
  return copy;
}

void RetargetArc(Proc& p, std::int32_t a, std::int32_t target, std::int32_t like) {
  ir::ArcType& arc = p.arcs[static_cast<std::size_t>(a)];
  for (std::int32_t n : {arc.from, arc.to, target}) ControlGraph::ForgetLoop(p, Node(p, n).loop);
  ir::NodeType& old = Node(p, arc.to);
  // The places the graph records for the arcs answer, not a walk from the
  // front: the join of a switch of thousands of cases is asked for the
  // place of each arm sent to it.
  std::int32_t i = ControlGraph::PredIndex(p, a);
  for (std::int32_t j = i; j + 1 < old.nPred; ++j) {
    old.predArcs[static_cast<std::size_t>(j)] = old.predArcs[static_cast<std::size_t>(j + 1)];
    old.preds[static_cast<std::size_t>(j)] = old.preds[static_cast<std::size_t>(j + 1)];
  }
  --old.nPred;
  std::int32_t k = ControlGraph::PredIndex(p, like);
  NC_ASSERT_CODE(p.arcs[static_cast<std::size_t>(like)].to == target, 4);
  // The arc keeps its place among its source's successors: the place
  // recorded for it, not a walk over a switch's thousands of successors.
  ir::NodeType& from = Node(p, arc.from);
  from.succs[static_cast<std::size_t>(ControlGraph::SuccIndex(p, a))] = target;
  arc.to = target;
  ir::NodeType& to = Node(p, target);
  ControlGraph::AddToArcLists(to.predArcs, a, to.preds, arc.from, to.nPred);
  for (Triade* fi = to.first; fi != nullptr && fi->op == ir::o_fi; fi = fi->next) ir::AppendParamCopy(p, fi, k);
  ControlGraph::GraphChanged(p);
}

Triade* NewLike(Proc& p, Triade* t, std::uint8_t op, std::int32_t n) {
  Triade* x = ir::CopyTriade(p, t, n);
  x->op = op;
  x->tag = ir::tag_none;
  x->readSet = nullptr;
  x->writeSet = nullptr;
  ir::SetResultNewVar(p, x);
  return x;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Unused results

namespace {

bool WritesNoLocal(const Triade* t) {
  return t->tag != ir::tag_local && (t->writeSet == nullptr || BitVect::BitVectIsEmpty(t->writeSet));
}

// The call's callee is one of the two String.indexOf forms that search
// for a string.
bool CallsIndexOf(const Triade* call) {
  const Param* callee = call->params.empty() ? nullptr : call->params[0];
  if (callee == nullptr || callee->kind != ir::pk_proc || callee->index < 0 || callee->index >= opProcs::procTables.nProcs)
    return false;
  pcK::object_rec* obj = opProcs::proc_obj(callee->index);
  return obj != nullptr && opE::IsIndexOf(obj);
}

// A call whose result nobody reads: it loses its result (unless the result
// is floating), and is deleted with warning 904 when it has no other
// effect, else kept with warning 903.  TRUE when it was deleted.
bool DropCallResult(Proc& p, Triade* call) {
  if (call->resClass != ir::tc_float && call->tag == ir::tag_var) {
    ir::FreeVar(p, call->res);
    call->tag = ir::tag_none;
    call->opClass = call->resClass = ir::tc_void;
    call->opSize = call->resSize = 0;
  }
  if (Has(call, tf_noEffect)) {
    Warn(p, call, 904);
    if (CallsIndexOf(call)) Warn(p, call, 1904);
    if (call->tag == ir::tag_var) ir::FreeVar(p, call->res);
    ControlGraph::KillTriade(p, call);
    p.opt.changed = true;
    return true;
  }
  WarnKept(p, call, 903);
  return false;
}

// An allocation nobody reads: deleted; one that also initialises its
// class leaves the class check in its place.
void DropAllocation(Proc& p, Triade* d) {
  if (Has(d, tf_initsClass) && d->params.size() > 1) {
    Triade* check = ir::NewTriadeInit(p, 1, ir::o_clinit, ir::tc_ref, 4);
    ir::CopyParam(p, d->params[1], check->params[0], true);
    check->pos = d->pos;
    check->flags = d->flags & ir::tf_silent;
    check->readSet = d->readSet != nullptr ? BitVect::BitVectCopyIn(&p.setHeap, d->readSet) : nullptr;
    check->writeSet = d->readSet != nullptr ? BitVect::BitVectCopyIn(&p.setHeap, d->readSet) : nullptr;
    ControlGraph::InsertTriadeBefore(p, check, d);
  }
  if (d->tag == ir::tag_var) ir::FreeVar(p, d->res);
  ControlGraph::KillTriade(p, d);
}

void KillUnused(Proc& p, Triade* t, std::vector<Triade*>& busy) {
  if (t->node == ir::kNoNode) return;
  busy.push_back(t);
  for (Param* q : t->params) {
    if (!IsVar(q)) continue;
    std::int32_t v = q->index;
    ir::UnlinkVarUse(p, q);
    ir::ParNone(q);
    if (FirstUse(p, v) != nullptr) continue;
    Triade* d = p.vars[static_cast<std::size_t>(v)].def;
    if (d == nullptr || d->node == ir::kNoNode || std::find(busy.begin(), busy.end(), d) != busy.end()) continue;
    if (d->op == ir::o_call) DropCallResult(p, d);
    else if (d->op == ir::o_new) DropAllocation(p, d);
    else if (WritesNoLocal(d) && (!TrapMarked(d) || Has(d, tf_trapsDontKeep)) && d->op != ir::o_for &&
             d->op != ir::o_forend)
      KillUnused(p, d, busy);
  }
  if (t->op != ir::o_unk38) {
    bool temporary = t->tag == ir::tag_var && p.vars[static_cast<std::size_t>(t->res)].origin == -1;
    if (!temporary && t->op != ir::o_forend) Warn(p, t, 900);
  }
  if (t->tag == ir::tag_var) ir::FreeVar(p, t->res);
  ControlGraph::KillTriade(p, t);
  busy.pop_back();
}

}  // namespace

void KillUnusedTriade(Proc& p, Triade* t) {
  std::vector<Triade*> busy;
  KillUnused(p, t, busy);
}

// ---------------------------------------------------------------------------
// The per-triad simplifier

namespace {

// Rule 1: a triad that does not return ends its node.
bool NoReturnEndsNode(Proc& p, Triade* t) {
  bool any = t->next != nullptr;
  DeleteAfter(p, t);
  std::int32_t n = t->node;
  if (Node(p, n).nSucc > 0) {
    while (Node(p, n).nSucc > 0)
      ControlGraph::KillArc(p, Node(p, n).succArcs[static_cast<std::size_t>(Node(p, n).nSucc - 1)]);
    p.opt.graphChanged = true;
    any = true;
  }
  if (any) p.opt.changed = true;
  return any;
}

Triade* NoRule(Proc&, Triade* t) { return t->next; }

std::array<Rule, ir::kOpcodes> MakeTable();
const std::array<Rule, ir::kOpcodes>& Table() {
  static const std::array<Rule, ir::kOpcodes> table = MakeTable();
  return table;
}

}  // namespace

Rule RuleOf(std::uint8_t op) { return op < ir::kOpcodes ? Table()[op] : NoRule; }

Triade* SimplifyTriade(Proc& p, Triade* t) {
  if (Has(t, ir::tf_noReturn)) {
    NoReturnEndsNode(p, t);
    return nullptr;
  }
  if (t->tag == ir::tag_var && FirstUse(p, t->res) == nullptr && t->op != ir::o_for && t->op != ir::o_forend) {
    Triade* next = t->next;
    if (t->op == ir::o_call) {
      if (DropCallResult(p, t)) return next;
    } else if (t->op == ir::o_new) {
      DropAllocation(p, t);
      p.opt.changed = true;
      return next;
    } else if (WritesNoLocal(t)) {
      if (!TrapMarked(t)) {
        KillUnusedTriade(p, t);
        p.opt.changed = true;
        return next;
      }
      WarnKept(p, t, 901);
    }
  }
  return RuleOf(t->op)(p, t);
}

// ---------------------------------------------------------------------------
// The fixed point

void RebuildGraphInfo(Proc& p) {
  ControlGraph::KillUnreachableNodes(p, false);
  ControlGraph::FindLoops(p);
  ControlGraph::FindArcsDominators(p);
  ControlGraph::FindDominators(p);
  BitVect::BitVectFreeIn(&p.setHeap, p.opt.nodeMarks);
  p.opt.nodeMarks = BitVect::BitVectNewIn(&p.setHeap, std::max(p.nNodes, 1), false);
}

namespace {

// The first operand of kind none of a triad that reads its operands.
bool ReadsUndefined(const Triade* t) {
  if (t->op == ir::o_fi || t->op == ir::o_store) return false;
  for (const Param* q : t->params)
    if (q->kind == ir::pk_none) return true;
  return false;
}

// The walk of one node's triads by the sweep; FALSE when it ended on a
// graph change.  A rule that copied triads into the predecessors of its
// node, splitting an arc with the graph information kept up to date, has
// the nodes that received them walked at once (`again`, the earliest in
// the numbering first, as a sweep from the entry would meet them), and
// then its own node from its first triad: what a sweep started anew would
// do first, without walking every node before them again.  The walks of
// `again` note their own copies there, and their own node after them
// (`outer` is the walk of the sweep).
bool SweepNode(Proc& p, std::int32_t n, std::vector<std::int32_t>& again, bool outer) {
  Triade* t = Node(p, n).first;
  while (t != nullptr && t->node == n) {
    if (ReadsUndefined(t)) {
      MakeError(p, t, 3);
      p.opt.graphChanged = true;
    } else {
      t = SimplifyTriade(p, t);
    }
    if (p.opt.graphChanged) return false;
    if (!p.opt.splitKept) {
      p.opt.copiedInto.clear();
      continue;
    }
    again.insert(again.end(), p.opt.copiedInto.begin(), p.opt.copiedInto.end());
    p.opt.splitKept = false;
    p.opt.copiedInto.clear();
    if (!outer) {
      // This node is walked again from its first triad after the nodes
      // that received its copies.
      again.push_back(n);
      return true;
    }
    while (!again.empty()) {
      auto first = std::min_element(again.begin(), again.end(), [&p](std::int32_t a, std::int32_t b) {
        return Node(p, a).order < Node(p, b).order;
      });
      std::int32_t m = *first;
      again.erase(first);
      if (Node(p, m).alive && !SweepNode(p, m, again, false)) return false;
    }
    if (!Node(p, n).alive) return true;
    t = Node(p, n).first;
  }
  return true;
}

// One sweep; FALSE when it ended on a graph change.
bool Sweep(Proc& p) {
  ++p.opt.sweeps;
  ControlGraph::TopSort(p);
  std::vector<std::int32_t> order(p.order.begin() + p.orderStart, p.order.begin() + p.nNodes);
  std::vector<std::int32_t> again;
  p.opt.sweeping = true;
  p.opt.splitKept = false;
  p.opt.copiedInto.clear();
  // The nodes the sweep takes out of the numbering leave their places empty
  // until the order is read by place; it is whole again when the sweep ends.
  struct LazyOrder {
    Proc& p;
    explicit LazyOrder(Proc& proc) : p(proc) { p.lazyOrder = true; }
    ~LazyOrder() {
      p.lazyOrder = false;
      ControlGraph::SettleOrder(p);
    }
  } lazy(p);
  bool complete = true;
  for (std::int32_t n : order) {
    if (n < 0 || n >= p.nNodes || !Node(p, n).alive) continue;
    if (!SweepNode(p, n, again, true)) {
      complete = false;
      break;
    }
  }
  p.opt.sweeping = false;
  p.opt.copiedInto.clear();
  return complete;
}

}  // namespace

void SimplifyAll(Proc& p) {
  do {
    p.opt.changed = false;
    if (!Sweep(p)) {
      RebuildGraphInfo(p);
      p.opt.changed = true;
      return;
    }
  } while (p.opt.changed);
}

void OptimizeGraph(Proc& p) {
  Analysis::EqualityScope equalities(p);
  p.opt.rounds = p.opt.sweeps = p.opt.redundancyWalks = 0;
  RebuildGraphInfo(p);
  do {
    ++p.opt.rounds;
    p.opt.changed = false;
    p.opt.graphChanged = false;
    SimplifyAll(p);
    if (!p.opt.graphChanged) RemoveRedundant(p);
    if (p.opt.afterRound != nullptr) p.opt.afterRound(p);
  } while (p.opt.changed);
  p.opt.warnedKept.clear();
  BitVect::BitVectFreeIn(&p.setHeap, p.opt.nodeMarks);
}

// ---------------------------------------------------------------------------
// The dispatch table

namespace {

Triade* RuleAdd(Proc& p, Triade* t);
Triade* RuleMul(Proc& p, Triade* t);
Triade* RuleDiv(Proc& p, Triade* t) { return SimplifyDivision(p, t, pcK::sb_div); }
Triade* RuleSlash(Proc& p, Triade* t) { return SimplifyDivision(p, t, pcK::sb_slash); }
Triade* RuleXor(Proc& p, Triade* t) {
  Triade* next = t->next;
  if (MergeIntoUser(p, t, SingleUse(p, t))) return next;
  return SimplifyXor(p, t);
}
Triade* RuleFi(Proc& p, Triade* t) { return TryCondMove(p, t); }

Triade* RuleMul(Proc& p, Triade* t) {
  Triade* next = t->next;
  if (MergeIntoUser(p, t, SingleUse(p, t))) return next;
  return Simplify_AddMul(p, t);
}

// The distribution of a sum's constant over its single user, a product by
// a constant: (x + k) * m becomes x * m + k*m.
bool Distribute(Proc& p, Triade* t) {
  Param* u = SingleUse(p, t);
  if (u == nullptr) return false;
  Triade* m = u->triade;
  if (m->op != ir::o_mul || m->resSize != t->resSize || m->params.size() != 2) return false;
  if (NoFold(t) || NoFold(m) || (t->flags & m->flags & tf_trapMarks) != 0) return false;
  if (!IntegerClass(t->resClass) || !IntegerClass(m->resClass)) return false;
  Param* mk = IsIntConst(m->params[0]) ? m->params[0] : IsIntConst(m->params[1]) ? m->params[1] : nullptr;
  if (mk == nullptr || mk == u) return false;
  std::int32_t ki = -1;
  for (std::int32_t i = 0; i < t->params.size(); ++i)
    if (IsIntConst(t->params[i]) && Fits(t->params[i], m->resClass, m->resSize)) ki = i;
  if (ki < 0 || !Fits(mk, m->resClass, m->resSize)) return false;
  Param* k = t->params[ki];
  std::uint8_t kflag = k->opFlags;
  pcK::value_rec* km = Calc::CalcArith(pcK::sb_mul, m->resClass, m->resSize, k->Value(), mk->Value());
  if (t->params.size() > 1) {
    // m's result becomes (rest of t) * m + k*m.
    Triade* a = ir::NewTriadeInit(p, 2, ir::o_add, m->resClass, m->resSize);
    a->opClass = m->opClass;
    a->opSize = m->opSize;
    a->pos = m->pos;
    a->flags = m->flags & ~tf_trapMarks;
    std::int32_t old = m->res;
    ir::SetResultNewVar(p, m);
    ir::SetVarDef(p, old, a);
    ir::ParVarUse(p, a->params[0], m->res);
    ir::ParConstKind(a->params[1], ir::pk_intconst, km, kflag);
    ControlGraph::InsertTriadeAfter(p, a, m);
    if (t->params.size() == 2) {
      Param* other = t->params[1 - ki];
      if (other->opFlags == 0) {
        ReplaceBy(p, t, other);
        return true;
      }
    }
    ir::ParamArray fresh = ir::NewParams(p, t->params.size() - 1, t);
    std::int32_t j = 0;
    for (std::int32_t i = 0; i < t->params.size(); ++i)
      if (i != ki) ir::CopyParamAll(p, t->params[i], fresh[j++]);
    for (Param* q : t->params) ir::ReleaseVarUse(p, q);
    t->params = fresh;
  } else {
    // t is k alone (negated when subtracted): m's result is the constant.
    Triade* c = ir::CopyTriade(p, m, 1);
    c->op = kflag != 0 ? ir::o_add : ir::o_assign;
    c->readSet = c->writeSet = nullptr;
    c->flags &= ~tf_trapMarks;
    ir::ParConstKind(c->params[0], ir::pk_intconst, km, kflag);
    std::int32_t old = m->res;
    ir::SetResultNewVar(p, m);
    ir::SetVarDef(p, old, c);
    ControlGraph::InsertTriadeAfter(p, c, m);
  }
  p.opt.changed = true;
  return true;
}

Triade* RuleAdd(Proc& p, Triade* t) {
  if (t->tag == ir::tag_var && FirstUse(p, t->res) != nullptr) {
    Triade* next = t->next;
    if (MergeIntoUser(p, t, SingleUse(p, t))) return next;
    if (Distribute(p, t)) return next;
  }
  return OptimizeAddition(p, t);
}

}  // namespace

// The rules of single opcodes (Optimize_rules.cpp).
namespace rules {
Triade* Assign(Proc& p, Triade* t);
Triade* Copy(Proc& p, Triade* t);
Triade* Cap(Proc& p, Triade* t);
Triade* Abs(Proc& p, Triade* t);
Triade* ModRem(Proc& p, Triade* t);
Triade* AndOr(Proc& p, Triade* t);
Triade* Bic(Proc& p, Triade* t);
Triade* Not(Proc& p, Triade* t);
Triade* InclExcl(Proc& p, Triade* t);
Triade* LoHiSet(Proc& p, Triade* t);
Triade* SgnExt(Proc& p, Triade* t);
Triade* ChkNil(Proc& p, Triade* t);
Triade* ChkGeU(Proc& p, Triade* t);
Triade* Store(Proc& p, Triade* t);
Triade* StoreMem(Proc& p, Triade* t);
Triade* For(Proc& p, Triade* t);
Triade* IfOdd(Proc& p, Triade* t);
Triade* Clear(Proc& p, Triade* t);
Triade* Pair(Proc& p, Triade* t);
}  // namespace rules

namespace {

std::array<Rule, ir::kOpcodes> MakeTable() {
  std::array<Rule, ir::kOpcodes> r{};
  r.fill(NoRule);
  r[ir::o_fi] = RuleFi;
  r[ir::o_assign] = rules::Assign;
  r[ir::o_copy] = rules::Copy;
  r[ir::o_conv] = SimplifyConv;
  r[ir::o_cast] = SimplifyCast;
  r[ir::o_cap] = rules::Cap;
  r[ir::o_abs] = rules::Abs;
  r[ir::o_add] = RuleAdd;
  r[ir::o_mul] = RuleMul;
  r[ir::o_div] = RuleDiv;
  r[ir::o_slash] = RuleSlash;
  r[ir::o_mod] = rules::ModRem;
  r[ir::o_rem] = rules::ModRem;
  r[ir::o_and] = rules::AndOr;
  r[ir::o_or] = rules::AndOr;
  r[ir::o_xor] = RuleXor;
  r[ir::o_bic] = rules::Bic;
  r[ir::o_not] = rules::Not;
  r[ir::o_incl] = rules::InclExcl;
  r[ir::o_excl] = rules::InclExcl;
  r[ir::o_loset] = rules::LoHiSet;
  r[ir::o_hiset] = rules::LoHiSet;
  for (std::uint8_t op = ir::o_shl; op <= ir::o_ror; ++op) r[op] = SimplifyShift;
  r[ir::o_sgnext] = rules::SgnExt;
  r[ir::o_chknil] = rules::ChkNil;
  r[ir::o_chklt] = SimplifyChkLt;
  r[ir::o_chkge] = SimplifyChkGe;
  r[ir::o_chkgeu] = rules::ChkGeU;
  r[ir::o_store] = rules::Store;
  r[ir::o_storemem] = rules::StoreMem;
  r[ir::o_for] = rules::For;
  r[ir::o_ifeq] = SimplifyIfEq;
  r[ir::o_ifle] = TryRemoveCmpAsSenseless;
  r[ir::o_iftest] = SimplifyIfTest;
  r[ir::o_ifbit] = SimplifyIfBit;
  r[ir::o_case] = SimplifyCase;
  r[ir::o_seleq] = SimplifySelEq;
  r[ir::o_selle] = SimplifySelLe;
  r[ir::o_hiword] = SimplifyHiWord;
  r[ir::o_ifodd] = rules::IfOdd;
  r[ir::o_goto] = SimplifyGoto;
  r[ir::o_clear] = rules::Clear;
  r[ir::o_pair] = rules::Pair;
  return r;
}

}  // namespace

}  // namespace Optimize
