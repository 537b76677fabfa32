// Parity branches and branch facts.
//
// FindOdds turns a test of a value's low bit ((x AND 1) compared with 0 or
// 1) into the parity branch o_ifodd, and a comparison of the low bit with
// any other constant into a jump.  FindExtraDeps uses what a branch
// decides: after o_ifeq(v, c), the uses of v (and of v plus a constant,
// for c = 0 or 1) on the equal path become constants; after o_ifodd(v),
// the later parity branches on v (or on v plus a constant) get constant
// operands.  The next simplification run folds what became constant.
//
// Requires SSA form, dominators and arc dominators.
#include "natcomp/env/xiEnv.h"
#include "natcomp/triadopt/Optimize_internal.h"

namespace Optimize {

using namespace detail;

namespace {

bool Option(const char* name) {
  return xiEnv::config != nullptr && xiEnv::config->OptionValue(nc::Chars(name));
}

bool SmallInteger(const Triade* t) {
  return (t->opClass == ir::tc_int || t->opClass == ir::tc_unsigned) && t->opSize <= 4;
}

// The equal (or odd) arc of t's node lies on every path to node n.
bool ArcLeadsTo(Proc& p, const Triade* t, std::int32_t k, std::int32_t n) {
  const ir::NodeType& node = Node(p, t->node);
  return k < node.nSucc && ControlGraph::ArcDominates(p, node.succArcs[static_cast<std::size_t>(k)], n);
}

// Operand u becomes the constant v (its flag byte kept).
void MakeConst(Proc& p, Param* u, pcK::value_rec* v) {
  std::uint8_t flags = u->opFlags;
  ir::UnlinkVarUse(p, u);
  ir::ParConst(u, v);
  u->opFlags = flags;
  p.opt.changed = true;
}

// Replaces the uses of variable w outside fi triads in nodes that the arc
// k of t's node dominates.
void ReplaceDominatedUses(Proc& p, const Triade* t, std::int32_t k, std::int32_t w, pcK::value_rec* v) {
  for (Param* u = FirstUse(p, w); u != nullptr;) {
    Param* next = u->nextUse;
    Triade* user = u->triade;
    if (user->op != ir::o_fi && user != t && user->node != ir::kNoNode && ArcLeadsTo(p, t, k, user->node))
      MakeConst(p, u, v);
    u = next;
  }
}

void PropagateEquality(Proc& p, Triade* t) {
  if (Option("NOEQS")) return;
  std::uint8_t oc = t->opClass;
  if (oc != ir::tc_int && oc != ir::tc_unsigned && oc != ir::tc_float) return;
  Param* v = nullptr;
  Param* c = nullptr;
  if (oc == ir::tc_float) {
    // A real constant: the integer pairing of VarAndConst does not apply.
    for (std::int32_t i = 0; i < 2 && t->params.size() == 2; ++i)
      if (IsVar(t->params[i]) && t->params[1 - i]->kind == ir::pk_realconst) {
        v = t->params[i];
        c = t->params[1 - i];
      }
    // After x = 0.0, x may be -0.0 as well: nothing is propagated.
    if (v == nullptr || c->Value()->get_longreal() == 0) return;
  } else if (!VarAndConst(t, true, v, c)) {
    return;
  }
  std::int32_t var = v->index;
  pcK::value_rec* cv = c->Value();
  std::uint8_t cc = c->typeClass, cs = c->size;
  if (cc != ir::tc_float && !Option("NOINDEQS") &&
      (Calc::CalcIsZero(cv, cc, cs) || Calc::CalcCompareInt(pcK::sb_equ, cv, 1, cc, cs))) {
    for (Param* u = FirstUse(p, var); u != nullptr; u = u->nextUse) {
      Triade* w = u->triade;
      Param* x = nullptr;
      Param* k = nullptr;
      if (w->op != ir::o_add || w->tag != ir::tag_var || w->res == var || !VarAndConst(w, true, x, k)) continue;
      if (x != u || !Fits(k, k->typeClass, k->size) || k->size != cs) continue;
      pcK::value_rec* kv = k->opFlags == 1 ? Calc::CalcUnaryOp(pcK::su_neg, k->typeClass, k->size, k->Value()) : k->Value();
      pcK::value_rec* xv = x->opFlags == 1 ? Calc::CalcUnaryOp(pcK::su_neg, cc, cs, cv) : cv;
      pcK::value_rec* sum = Calc::CalcArith(pcK::sb_plus, k->typeClass, k->size, kv, xv);
      ReplaceDominatedUses(p, t, 0, w->res, sum);
    }
  }
  ReplaceDominatedUses(p, t, 0, var, cv);
}

void PropagateParity(Proc& p, Triade* t, std::int32_t w, bool odd) {
  for (Param* u = FirstUse(p, w); u != nullptr;) {
    Param* next = u->nextUse;
    Triade* br = u->triade;
    if (br->op == ir::o_ifodd && br != t && br->node != ir::kNoNode) {
      std::uint8_t c = u->typeClass, s = u->size;
      if (ArcLeadsTo(p, t, 0, br->node)) MakeConst(p, u, Calc::CalcMake(odd ? 0 : 1, c, s));
      else if (ArcLeadsTo(p, t, 1, br->node)) MakeConst(p, u, Calc::CalcMake(odd ? 1 : 0, c, s));
    }
    u = next;
  }
}

}  // namespace

void FindOdds(Proc& p) {
  ir::TraceHook(p, 'v', "Optimize.FindOdds started (v)");
  p.opt.changed = false;
  for (std::int32_t n = 0; n < p.nNodes; ++n) {
    const ir::NodeType& node = Node(p, n);
    if (!node.alive || node.last == nullptr) continue;
    Triade* t = node.last;
    Param* v = nullptr;
    Param* c = nullptr;
    if (t->op != ir::o_ifeq || !SmallInteger(t) || !VarAndConst(t, true, v, c)) continue;
    Triade* d = DefOf(p, v);
    Param* x = nullptr;
    Param* m = nullptr;
    if (d == nullptr || d->op != ir::o_and || !VarAndConst(d, true, x, m) || !Fits(m, m->typeClass, m->size) ||
        !Calc::CalcIsOne(m->Value(), m->typeClass, m->size) || !Fits(c, c->typeClass, c->size))
      continue;
    bool one = Calc::CalcIsOne(c->Value(), c->typeClass, c->size);
    bool zero = Calc::CalcIsZero(c->Value(), c->typeClass, c->size);
    if (one || zero) {
      ir::UnlinkTriadeUses(p, t);
      ir::ParamArray operand = ir::NewParams(p, 1, t);
      ir::CopyParam(p, x, operand[0], true);
      t->params = operand;
      t->op = ir::o_ifodd;
      if (zero) ControlGraph::ExchangeSuccessors(p, n);
    } else {
      FoldBranch(p, n, 1, true);
    }
    d->flags |= ir::tf_silent;
    p.opt.changed = true;
  }
  ir::TraceHook(p, 'v', "Optimize.FindOdds finished (v)");
}

void FindExtraDeps(Proc& p) {
  ir::TraceHook(p, 'v', "Optimize.FindExtraDeps started (v)");
  ControlGraph::FindArcsDominators(p);
  ControlGraph::FindDominators(p);
  bool noOdds = Option("NOODDS");
  do {
    p.opt.changed = false;
    for (std::int32_t n = 0; n < p.nNodes; ++n) {
      const ir::NodeType& node = Node(p, n);
      if (!node.alive || node.last == nullptr) continue;
      Triade* t = node.last;
      if (t->op == ir::o_ifeq && t->params.size() == 2) {
        PropagateEquality(p, t);
      } else if (t->op == ir::o_ifodd && !noOdds && IsVar(t->params[0])) {
        std::int32_t v = t->params[0]->index;
        for (Param* u = FirstUse(p, v); u != nullptr; u = u->nextUse) {
          Triade* w = u->triade;
          Param* x = nullptr;
          Param* k = nullptr;
          if (w == t || w->tag != ir::tag_var || w->op != ir::o_add || !VarAndConst(w, true, x, k)) continue;
          bool oddK = (Calc::CalcToInt64(k->Value(), 8) & 1) != 0;
          PropagateParity(p, t, w->res, oddK);
        }
        PropagateParity(p, t, v, false);
      }
    }
  } while (p.opt.changed);
  p.opt.changed = false;
  ir::TraceHook(p, 'v', "Optimize.FindExtraDeps finished (v)");
}

}  // namespace Optimize
