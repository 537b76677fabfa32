// Additive simplification: the simplifier's rule for sums.  A sum is one
// o_add of any number of terms, a term with flag byte 1 being subtracted.
// The rule brings constant terms into a normal sign form, drops zero
// terms, cancels a term against its negation, folds constants and address
// arithmetic, factors a common constant multiplier out of two products,
// and tries three restructurings: expanding an inner sum, forking the sum
// into the predecessors of its node, turning equal terms into a product.
//
// Floating sums keep Java's IEEE 754 results: their terms keep their order
// (only the first two are ever combined), a zero term goes only when it
// cannot change the sum (an added -0.0: x + 0.0 is +0.0 for x = -0.0),
// a term cancels against its negation only when it is a finite constant
// (x - x is NaN for NaN and the infinities), and the restructurings that
// regroup terms are left to integer sums.
#include <cmath>
#include <vector>

#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/util/Fail.h"

namespace Optimize {

using namespace detail;

namespace {

constexpr int kAssertCase = 2934;
constexpr int kAssertFork = 15;

bool IsAddress(const Param* q) { return q->kind == ir::pk_addr; }

// Negates a constant term in place: su_neg of its value, the flag toggled.
void NegateTerm(Param* q, std::uint8_t kind, std::uint8_t size) {
  std::uint8_t cls = q->typeClass;
  pcK::value_rec* v = Calc::CalcUnaryOp(pcK::su_neg, cls == ir::tc_ref ? std::uint8_t{ir::tc_int} : cls, size, q->Value());
  std::uint8_t flags = q->opFlags ^ 1;
  ir::ParConstKind(q, kind, v, flags);
}

bool IsMinimum(const Param* q, std::uint8_t c, std::uint8_t s) {
  if (c != ir::tc_int || !Fits(q, c, s)) return false;
  return Calc::CalcRelation(pcK::sb_equ, q->Value(), Calc::CalcMinOf(c, s), c, s, false);
}

// Step 1: constants are not negative (the smallest integer excepted) and
// no constant but the first is subtracted... as far as negation can say it.
void SignForm(Proc& p, Triade* t, std::uint8_t c, std::uint8_t s) {
  switch (c) {
    case ir::tc_int:
    case ir::tc_unsigned:
    case ir::tc_ref:
      for (std::int32_t i = 0; i < t->params.size(); ++i) {
        Param* q = t->params[i];
        if (!IsIntConst(q) || q->size != s) continue;
        bool neg = q->typeClass == ir::tc_int && Calc::CalcIsNeg(q->Value(), q->size);
        if (i > 0 && neg && !IsMinimum(q, ir::tc_int, s)) {
          NegateTerm(q, Analysis::ConstKind[c], s);
          p.opt.changed = true;
        } else if (q->opFlags == 1 && (i == 0 || Calc::CalcToInt64(q->Value(), 8) == 0)) {
          NegateTerm(q, Analysis::ConstKind[c], s);
          p.opt.changed = true;
        }
      }
      break;
    case ir::tc_float:
      for (std::int32_t i = 0; i < t->params.size(); ++i) {
        Param* q = t->params[i];
        if (q->kind != ir::pk_realconst || q->size != s) continue;
        double x = q->Value()->get_longreal();
        if (i > 0 && x < 0) {
          NegateTerm(q, ir::pk_realconst, s);
          p.opt.changed = true;
        } else if (q->opFlags == 1 && (i == 0 || x == 0)) {
          NegateTerm(q, ir::pk_realconst, s);
          p.opt.changed = true;
        }
      }
      break;
    default: NC_FAIL(kAssertCase);
  }
}

// A zero term that leaves the sum unchanged: any integer zero; for floats
// an added -0.0 only (x + -0.0 is x for every x, x + 0.0 is not for -0.0).
bool DroppableZero(const Param* q, std::uint8_t c, std::uint8_t s) {
  if (!IsConst(q) || !IsZero(q, q->typeClass == ir::tc_ref ? std::uint8_t{ir::tc_ref} : c, s)) return false;
  if (q->kind == ir::pk_realconst || c == ir::tc_float) return q->opFlags == 0 && NegativeReal(q);
  return true;
}

// Step 6: (a + b) - a is b, (a + b) - b is a.
bool RemoveSummand(Proc& p, Triade* t, std::uint8_t c, std::uint8_t s) {
  if (t->params.size() < 2 || !IntegerClass(c)) return false;
  Param* t0 = t->params[0];
  Param* t1 = t->params[1];
  if (!IsVar(t0) || t0->opFlags != 0 || t1->opFlags != 1) return false;
  Triade* d = DefOf(p, t0);
  if (d == nullptr || d->op != ir::o_add || !IntegerClass(d->resClass) || d->resSize != s || d->params.size() != 2)
    return false;
  for (std::int32_t k = 0; k < 2; ++k) {
    Param* dk = d->params[k];
    if (dk->opFlags != 0 || dk->kind != t1->kind) continue;
    std::uint8_t f = t1->opFlags;
    t1->opFlags = 0;
    bool eq = ir::ParamsEqual(t1, dk, c, s);
    t1->opFlags = f;
    if (!eq) continue;
    d->flags |= ir::tf_silent;
    Param* other = d->params[1 - k];
    ir::CopyParam(p, other, p.opt.scratch, false);
    p.opt.scratch->opFlags = other->opFlags;
    p.opt.changed = true;
    MergeOperands(p, t, p.opt.scratch, 0, 1);
    p.opt.scratch->opFlags = 0;
    ir::ParNone(p.opt.scratch);
    return true;
  }
  return false;
}

// Step 10: a*k + b*k becomes (a + b)*k.
bool CommonMultiplier(Proc& p, Triade* t, std::uint8_t c) {
  if (!IntegerClass(c)) return false;
  auto candidate = [&](std::int32_t i) -> Triade* {
    Param* q = t->params[i];
    if (!IsVar(q) || SingleUse(p, DefOf(p, q)) != q) return nullptr;
    Triade* d = DefOf(p, q);
    if (d->op != ir::o_mul || Has(d, ir::tf_checkOverflow) || d->params.size() != 2 || !IsIntConst(d->params[1]))
      return nullptr;
    return d;
  };
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    Triade* a = candidate(i);
    if (a == nullptr) continue;
    for (std::int32_t j = i + 1; j < t->params.size(); ++j) {
      Triade* b = candidate(j);
      if (b == nullptr || !ir::ParamsEqual(a->params[1], b->params[1], c, t->resSize)) continue;
      Triade* u = ir::CopyTriade(p, t, 2);
      u->readSet = u->writeSet = nullptr;
      u->tag = ir::tag_none;
      ir::CopyParam(p, a->params[0], u->params[0], true);
      u->params[0]->opFlags = t->params[i]->opFlags;
      ir::CopyParam(p, b->params[0], u->params[1], true);
      u->params[1]->opFlags = t->params[j]->opFlags;
      ir::SetResultNewVar(p, u);
      Triade* where;
      if (a->node == t->node && b->node == t->node) where = a->rank > b->rank ? a : b;
      else if (a->node == t->node) where = a;
      else if (b->node == t->node) where = b;
      else {
        where = Node(p, t->node).first;
        while (where->op == ir::o_fi) where = where->next;
      }
      ControlGraph::InsertTriadeBefore(p, u, where);
      Triade* m = ir::CopyTriade(p, a, 2);
      m->readSet = m->writeSet = nullptr;
      m->tag = ir::tag_none;
      ir::ParVarUse(p, m->params[0], u->res);
      ir::CopyParam(p, a->params[1], m->params[1], true);
      ir::SetResultNewVar(p, m);
      ControlGraph::InsertTriadeAfter(p, m, u);
      a->flags |= ir::tf_silent;
      b->flags |= ir::tf_silent;
      ir::ParVar(p, p.opt.scratch, m->res, false, 0);
      MergeOperands(p, t, p.opt.scratch, i, j);
      ir::ParNone(p.opt.scratch);
      p.opt.changed = true;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CombineConstPair(Proc& p, Param* a, Param* b, std::uint8_t cls, std::uint8_t size, bool* overflow) {
  Param* r = p.opt.scratch;
  if (overflow != nullptr) *overflow = false;
  switch (cls) {
    case ir::tc_int:
    case ir::tc_unsigned:
    case ir::tc_ref: {
      for (int swap = 0; swap < 2; ++swap) {
        Param* x = swap == 0 ? a : b;
        Param* y = swap == 0 ? b : a;
        if (!IsAddress(x) || x->opFlags != 0) continue;
        if (IsIntConst(y)) {
          if (y->size > 4 || !Fits(y, ir::tc_int, y->size) || (y->typeClass == ir::tc_unsigned && Calc::CalcToInt64(y->Value(), 8) > 0x7FFFFFFF))
            return false;
          std::int64_t k = Calc::CalcToInt64(y->Value(), 4);
          std::int64_t off = x->offset + (y->opFlags == 1 ? -k : k);
          if (off < INT32_MIN || off > INT32_MAX) return false;
          ir::CopyParam(p, x, r, false);
          r->opFlags = 0;
          r->offset = static_cast<std::int32_t>(off);
          return true;
        }
        if (IsAddress(y)) {
          if (y->opFlags != 1 || y->index != x->index || (x->index == ir::kNoLocal && y->val != x->val)) return false;
          ir::ParConst(r, Calc::CalcNewInt(x->offset - y->offset, 4));
          return true;
        }
      }
      if (!IsIntConst(a) || !IsIntConst(b)) return false;
      // NIL + k stays a sum: no integer constant stands for the reference
      // (the address it makes is only ever dereferenced, which traps).
      if (cls == ir::tc_ref && (a->typeClass == ir::tc_ref) != (b->typeClass == ir::tc_ref)) return false;
      std::uint8_t cc = cls, cs = size;
      if (cls == ir::tc_ref) {
        if (a->typeClass == ir::tc_ref || b->typeClass == ir::tc_ref) {
          cc = ir::tc_ref;
          cs = 4;
        } else {
          cc = a->typeClass;
          cs = a->size;
        }
      }
      if (!Fits(a, cc, cs) || !Fits(b, cc, cs)) return false;
      break;
    }
    case ir::tc_float:
      if (a->kind != ir::pk_realconst || b->kind != ir::pk_realconst || !Fits(a, cls, size) || !Fits(b, cls, size))
        return false;
      break;
    default: return false;
  }
  std::uint8_t cc = cls, cs = size;
  if (cls == ir::tc_ref) {
    cc = a->typeClass == ir::tc_ref || b->typeClass == ir::tc_ref ? std::uint8_t{ir::tc_ref} : a->typeClass;
    cs = a->typeClass == ir::tc_ref || b->typeClass == ir::tc_ref ? 4 : a->size;
  }
  bool sa = a->opFlags == 1, sb = b->opFlags == 1;
  pcK::value_rec* v;
  if (!sa) v = Calc::CalcArith(sb ? pcK::sb_minus : pcK::sb_plus, cc, cs, a->Value(), b->Value(), overflow);
  else if (!sb) v = Calc::CalcArith(pcK::sb_minus, cc, cs, b->Value(), a->Value(), overflow);
  else v = Calc::CalcUnaryOp(pcK::su_neg, cc == ir::tc_ref ? std::uint8_t{ir::tc_int} : cc, cs,
                             Calc::CalcArith(pcK::sb_plus, cc, cs, a->Value(), b->Value(), overflow));
  ir::ParConstKind(r, cls == ir::tc_float ? ir::pk_realconst : ir::pk_intconst, v, 0);
  return true;
}

bool ExpandInnerSum(Proc& p, Triade* t) {
  if (p.opt.noAddUk || TrapMarked(t) || StrictClass(t->resClass)) return false;
  bool hasConst = false;
  for (Param* q : t->params) hasConst = hasConst || q->kind == ir::pk_intconst || q->kind == ir::pk_realconst;
  if (!hasConst) return false;
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    Param* q = t->params[i];
    Triade* d = DefOf(p, q);
    if (d == nullptr || d == t || d->op != ir::o_add || d->resSize != t->resSize || StrictClass(d->resClass) ||
        TrapMarked(d))
      continue;
    bool innerConst = false;
    for (Param* r : d->params) innerConst = innerConst || r->kind == ir::pk_intconst || r->kind == ir::pk_realconst;
    if (!innerConst) continue;
    std::int32_t n = t->params.size() + d->params.size() - 1;
    ir::ParamArray fresh = ir::NewParams(p, n, t);
    std::int32_t k = 0;
    for (std::int32_t j = 0; j < t->params.size(); ++j) {
      if (j != i) {
        ir::CopyParamAll(p, t->params[j], fresh[k++]);
        continue;
      }
      for (Param* r : d->params) {
        ir::CopyParamAll(p, r, fresh[k]);
        if (q->opFlags == 1) fresh[k]->opFlags ^= 1;
        ++k;
      }
    }
    for (Param* o : t->params) ir::ReleaseVarUse(p, o);
    t->params = fresh;
    return true;
  }
  return false;
}

bool TrCrMl(Proc& p, Triade* t) {
  if (t->params.size() < 4 || !IntegerClass(t->resClass) || TrapMarked(t)) return false;
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    Param* term = t->params[i];
    std::int32_t count = 0;
    for (Param* q : t->params) count += ir::EqualParams(q, term) ? 1 : 0;
    if (count < 4) continue;
    ir::TraceHook(p, 'O', "Optimize.OptimizeAddition:;TrCrMl:;Action started (O)");
    Triade* m = ir::NewTriadeInit(p, 2, ir::o_mul, t->opClass, t->opSize);
    m->resClass = t->resClass;
    m->resSize = t->resSize;
    m->pos = t->pos;
    ir::CopyParam(p, term, m->params[0], true);
    ir::ParConst(m->params[1], Calc::CalcMake(count, t->opClass, t->opSize));
    ir::SetResultNewVar(p, m);
    ControlGraph::InsertTriadeBefore(p, m, t);
    std::int32_t result = m->res;
    if (term->opFlags == 1) {
      Triade* neg = ir::NewTriadeInit(p, 1, ir::o_neg, t->resClass, t->resSize);
      neg->pos = t->pos;
      ir::ParVarUse(p, neg->params[0], m->res);
      ir::SetResultNewVar(p, neg);
      ControlGraph::InsertTriadeBefore(p, neg, t);
      result = neg->res;
    }
    if (count == t->params.size()) {
      ir::ParVar(p, p.opt.scratch, result, false, 0);
      ReplaceBy(p, t, p.opt.scratch);
      ir::ParNone(p.opt.scratch);
    } else {
      ir::ParamArray fresh = ir::NewParams(p, t->params.size() - count + 1, t);
      std::int32_t k = 0;
      for (Param* q : t->params)
        if (!ir::EqualParams(q, term)) ir::CopyParamAll(p, q, fresh[k++]);
      ir::ParVarUse(p, fresh[k], result);
      for (Param* o : t->params) ir::ReleaseVarUse(p, o);
      t->params = fresh;
    }
    ir::TraceHook(p, 'O', "Optimize.OptimizeAddition:;TrCrMl:;Action finished (O)");
    return true;
  }
  return false;
}


bool TryForkAddition(Proc& p, Triade* t) {
  if (p.opt.noFork) return false;
  std::int32_t n = t->node;
  // Only a join forks, and only a term that a fi of this node defines
  // differs between the copies: a sum without one (NIL + k, a sum of
  // constants that does not combine) gains nothing in the predecessors.
  if (Node(p, n).nPred < 2) return false;
  bool fiTerm = false;
  for (Param* q : t->params) {
    Triade* d = DefOf(p, q);
    if (d != nullptr && d->node == n && d->op != ir::o_fi) return false;
    fiTerm = fiTerm || (d != nullptr && d->node == n);
  }
  if (!fiTerm || !ForkPays(p, t)) return false;
  NC_ASSERT_CODE(Node(p, n).nPred > 1, kAssertFork);
  ir::TraceHook(p, 'o', "Optimize.TryForkAddition started (o)");
  std::int32_t preds = Node(p, n).nPred;
  Triade* f = ir::NewTriadeTagged(p, preds, ir::o_fi, ir::tag_none, t->opClass, t->opSize);
  f->resClass = t->resClass;
  f->resSize = t->resSize;
  f->pos = t->pos;
  for (std::int32_t k = 0; k < preds; ++k) {
    Triade* copy = CopyIntoPred(p, t, k);
    ir::SetResultNewVar(p, copy);
    ir::ParVarUse(p, f->params[k], copy->res);
  }
  std::int32_t v = t->res;
  ControlGraph::PutTriadeFirst(p, f, n);
  ControlGraph::KillTriade(p, t);
  ir::SetVarDef(p, v, f);
  ir::TraceHook(p, 'o', "Optimize.TryForkAddition finished (o)");
  return true;
}

Triade* OptimizeAddition(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  Triade* next = t->next;
  SignForm(p, t, c, s);
  if (t->params.size() == 1 && t->params[0]->opFlags == 0) {
    t->op = ir::o_assign;
    p.opt.changed = true;
    return t;
  }
  if (NoFold(t)) return next;
  bool strict = StrictClass(c);
  bool traps = TrapMarked(t);
  // Zero terms.
  // (A sum of two terms left with a term of another class, NIL + i, stays:
  // the term cannot stand for the reference.  Nor does a first term give
  // its place to one of another class, NIL + i + j: the first term of an
  // address is the reference.)
  for (std::int32_t i = 0; i < t->params.size(); ++i)
    if (DroppableZero(t->params[i], c, s) && !(t->params.size() == 2 && t->params[1 - i]->typeClass != c) &&
        !(i == 0 && t->params.size() > 2 && t->params[1]->typeClass != c)) {
      p.opt.changed = true;
      return ControlGraph::RemoveFiParam(p, t, i);
    }
  // A term against its negation.
  if (t->params.size() >= 2) {
    Param* t0 = t->params[0];
    bool allowed = strict ? !Analysis::MayBeNonFinite(t0) : true;
    std::int32_t last = strict || traps ? 1 : t->params.size() - 1;
    if (allowed) {
      t0->opFlags ^= 1;
      for (std::int32_t j = 1; j <= last; ++j) {
        Param* tj = t->params[j];
        if (!ir::ParamsEqual(t0, tj, c, s)) continue;
        t0->opFlags ^= 1;
        Param* zero = p.opt.zeroConsts[tj->typeClass][tj->size < Analysis::kSizes ? tj->size : 0];
        if (zero == nullptr) return next;
        p.opt.changed = true;
        return MergeOperands(p, t, zero, 0, j);
      }
      t0->opFlags ^= 1;
    }
  }
  if (RemoveSummand(p, t, c, s)) return t->node != ir::kNoNode ? t : next;
  // Reordering: a subtracted first term goes behind the second.
  if ((strict || !traps) && t->params.size() >= 2 && t->params[0]->opFlags == 1 && t->params[1]->opFlags == 0) {
    ir::SwapParams(p, t->params[0], t->params[1]);
    p.opt.changed = true;
    return t;
  }
  if (t->params.size() == 1 && t->params[0]->kind == Analysis::ConstKind[c] && t->params[0]->opFlags == 1) {
    NegateTerm(t->params[0], Analysis::ConstKind[c], s);
    t->params[0]->opFlags = 0;
    t->op = ir::o_assign;
    p.opt.changed = true;
    return t;
  }
  // Constant combination: ordered sums combine their first two terms only.
  // A reference sum of two constants (NIL - 4, the header word below a null
  // reference) stays: its value is no reference constant, and the sum it
  // would become could not stand for the reference.
  bool wrapped = false;
  auto combines = [&](Param* x, Param* y) {
    if (!CombineConstPair(p, x, y, c, s, &wrapped)) return false;
    return !(c == ir::tc_ref && t->params.size() == 2 && p.opt.scratch->typeClass != ir::tc_ref);
  };
  if (strict || traps) {
    if (t->params.size() >= 2 && (strict || (Analysis::MayBeNonFinite(t->params[0]) && Analysis::MayBeNonFinite(t->params[1])))) {
      if (combines(t->params[0], t->params[1]) && !(traps && wrapped)) {
        p.opt.changed = true;
        return MergeOperands(p, t, p.opt.scratch, 0, 1);
      }
    }
  } else {
    std::int32_t f = -1;
    auto sort = [&](const Param* q) {
      return q->kind == Analysis::ConstKind[c] || (IntegerClass(c) || c == ir::tc_ref ? IsAddress(q) : false);
    };
    for (std::int32_t i = 0; i < t->params.size(); ++i) {
      if (!sort(t->params[i])) continue;
      if (f < 0) {
        f = i;
        continue;
      }
      if (combines(t->params[f], t->params[i])) {
        p.opt.changed = true;
        return MergeOperands(p, t, p.opt.scratch, f, i);
      }
    }
  }
  if (!traps && CommonMultiplier(p, t, c)) return t->node != ir::kNoNode ? t : next;
  if (ExpandInnerSum(p, t) || TryForkAddition(p, t) || TrCrMl(p, t)) {
    p.opt.changed = true;
    return next;
  }
  return next;
}

}  // namespace Optimize
