// The simplifier's rules of single opcodes: copies, absolute values,
// remainders, bit operations and sets, sign words, the null and unsigned
// checks, stores of locals and of memory, FOR heads, parity branches,
// clears and pairs.  The larger families have files of their own.
#include <cmath>

#include "natcomp/env/xiEnv.h"
#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/triadopt/ssa.h"
#include "natcomp/util/Fail.h"

namespace Optimize::rules {

using namespace detail;

namespace {

constexpr int kAssertLine = 15;

bool AlwaysInMemory(const Proc& p, const Param* q) {
  return (q->kind == ir::pk_local || (q->kind == ir::pk_addr && q->index != ir::kNoLocal)) &&
         ir::LocalHasFlag10(p, q->index);
}

bool InvolvesMarkedLocal(const Proc& p, const Triade* t) {
  if (t->tag == ir::tag_local && ir::LocalHasFlag10(p, t->res)) return true;
  for (const Param* q : t->params)
    if (AlwaysInMemory(p, q)) return true;
  return false;
}

// A constant of the class and size from a 64-bit unsigned value (sets of
// up to 8 bytes).
pcK::value_rec* MaskConst(std::uint64_t bits, std::uint8_t cls, std::uint8_t size) {
  if (size == 8) {
    pcK::value_rec* v = Calc::CalcNewValue(0, cls, size);
    v->set_word(0, static_cast<std::uint32_t>(bits));
    v->set_word(1, static_cast<std::uint32_t>(bits >> 32));
    return v;
  }
  pcK::value_rec* v = Calc::CalcNewCardMasked(static_cast<std::uint32_t>(bits), size);
  return cls == ir::tc_unsigned ? v : Calc::CalcUnaryOp15(v, cls, size);
}

}  // namespace

Triade* Assign(Proc& p, Triade* t) {
  Param* x = t->params[0];
  bool temp = IsVar(x) && p.vars[static_cast<std::size_t>(x->index)].origin == -1;
  bool sameOrigin = IsVar(x) && t->tag == ir::tag_var &&
                    p.vars[static_cast<std::size_t>(x->index)].origin == p.vars[static_cast<std::size_t>(t->res)].origin;
  if (t->tag != ir::tag_var || x->opFlags != 0) return t->next;
  if (temp || !NoFold(t) || sameOrigin) return ReplaceBy(p, t, x);
  return t->next;
}

Triade* Copy(Proc& p, Triade* t) {
  if (t->params.size() < 3) return t->next;
  bool same = ir::EqualParams(t->params[0], t->params[1]);
  bool empty = IsIntConst(t->params[2]) && Calc::CalcToInt64(t->params[2]->Value(), 8) == 0;
  if (!same && !empty) return t->next;
  Triade* next = t->next;
  KillUnusedTriade(p, t);
  p.opt.changed = true;
  return next;
}

Triade* Cap(Proc& p, Triade* t) {
  if (NoFold(t) || !IsIntConst(t->params[0]) || !Fits(t->params[0], t->resClass, t->resSize)) return t->next;
  return ReplaceByConst(p, t, Calc::CalcUnaryOp(pcK::su_cap, t->resClass, t->resSize, t->params[0]->Value()));
}

// abs of a floating constant is folded here: the value kinds keep the sign
// of -0.0 and of -Infinity, Java's Math.abs does not.  A value proved not
// negative replaces abs only for integers: abs(-0.0) is +0.0.
Triade* Abs(Proc& p, Triade* t) {
  if (NoFold(t)) return t->next;
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* x = t->params[0];
  if (IsConstOf(x, c) && Fits(x, c, s)) {
    if (c == ir::tc_float)
      return ReplaceByConst(p, t, Calc::CalcNewReal(std::fabs(x->Value()->get_longreal()), s));
    return ReplaceByConst(p, t, Calc::CalcUnaryOp(pcK::su_abs, c, s, x->Value()));
  }
  if (IntegerClass(c) && ProveNonNegative(p, x, c, s, t)) return ReplaceBy(p, t, x);
  return t->next;
}

Triade* ModRem(Proc& p, Triade* t) {
  if (NoFold(t)) return t->next;
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* d = t->params[0];
  Param* q = t->params[1];
  if (IntegerClass(c) && IsOne(q, c, s)) return ReplaceBy(p, t, p.opt.zeroConsts[c][s]);
  if (c != ir::tc_float && IsZero(q, c, s)) return Trap(p, t, 6);
  if (!IsConstOf(q, c) || !Fits(q, c, s)) return t->next;
  if (!IsConstOf(d, c)) {
    if (RemByPowerOfTwo(p, t)) {
      p.opt.changed = true;
      return t;
    }
    return t->next;
  }
  if (!Fits(d, c, s)) return t->next;
  // The value kinds fold the truncating remainder (and the floating one);
  // the floored modulus only where it equals it.
  if (t->op == ir::o_mod) {
    if (c == ir::tc_float) return t->next;
    bool negD = Calc::CalcIsNeg(d->Value(), s), negQ = Calc::CalcIsNeg(q->Value(), s);
    if (c == ir::tc_int && (negD || negQ)) return t->next;
  }
  return ReplaceByConst(p, t, Calc::CalcArith(pcK::sb_rem, c, s, d->Value(), q->Value()));
}

Triade* AndOr(Proc& p, Triade* t) {
  Triade* next = t->next;
  if (MergeIntoUser(p, t, SingleUse(p, t))) return next;
  std::uint8_t c = t->resClass, s = t->resSize;
  if (NoFold(t) || !IntegerClass(c)) return next;
  bool isAnd = t->op == ir::o_and;
  std::int32_t first = -1;
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    Param* q = t->params[i];
    if (!IsIntConst(q) || !Fits(q, c, s)) continue;
    bool zero = Calc::CalcIsZero(q->Value(), c, s);
    bool ones = Calc::CalcIsAllOnes(q->Value(), c, s);
    if (isAnd ? ones : zero) {
      p.opt.changed = true;
      return ControlGraph::RemoveFiParam(p, t, i);
    }
    if (isAnd ? zero : ones) return ReplaceBy(p, t, q);
    if (first < 0) {
      first = i;
      continue;
    }
    pcK::value_rec* v = Calc::CalcArith(isAnd ? pcK::sb_and : pcK::sb_or, c, s, t->params[first]->Value(), q->Value());
    p.opt.changed = true;
    return MergeOperands(p, t, Scratch(p, v), first, i);
  }
  return next;
}

Triade* Bic(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  if (NoFold(t) || !IntegerClass(c)) return t->next;
  Param* a = t->params[0];
  Param* b = t->params[1];
  if (IsIntConst(a) && IsIntConst(b) && Fits(a, c, s) && Fits(b, c, s))
    return ReplaceByConst(p, t, Calc::CalcArith(pcK::sb_bic, c, s, a->Value(), b->Value()));
  if (IsZero(b, c, s)) return ReplaceBy(p, t, a);
  if (IsZero(a, c, s)) return ReplaceBy(p, t, a);
  return t->next;
}

Triade* Not(Proc& p, Triade* t) {
  Param* x = t->params[0];
  if (IsIntConst(x) && Fits(x, t->resClass, t->resSize)) {
    if (NoFold(t)) return t->next;
    return ReplaceByConst(p, t, Calc::CalcUnaryOp(pcK::su_not, t->resClass, t->resSize, x->Value()));
  }
  Triade* d = DefOf(p, x);
  if (d != nullptr && d->op == ir::o_not) {
    ReplaceBy(p, t, d->params[0]);
    return nullptr;
  }
  return t->next;
}

Triade* InclExcl(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* n = t->params[1];
  if (!IsIntConst(n) || !IntegerClass(c) || s > 8) return t->next;
  std::int64_t bit = Calc::CalcToInt64(n->Value(), 8);
  if (bit < 0 || bit >= 8 * s) return Trap(p, t, 1);
  std::uint64_t mask = 1ull << bit;
  if (t->op == ir::o_excl) mask = ~mask;
  if (s < 8) mask &= (1ull << (8 * s)) - 1;
  t->op = t->op == ir::o_incl ? ir::o_or : ir::o_and;
  ir::ParConst(n, MaskConst(mask, c, s));
  p.opt.changed = true;
  return t;
}

// The set constant {lo .. hi}; this replacement leaves the change mark.
Triade* LoHiSet(Proc& p, Triade* t) {
  if (NoFold(t)) return t->next;
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* n = t->params[0];
  if (!IsIntConst(n) || !IntegerClass(c) || s > 8) return t->next;
  std::int64_t k = Calc::CalcToInt64(n->Value(), 8);
  std::int64_t lo = t->op == ir::o_loset ? 0 : k;
  std::int64_t hi = t->op == ir::o_loset ? k : 8 * s - 1;
  if (lo < 0 || hi >= 8 * s || hi < lo) return Trap(p, t, 1);
  std::uint64_t bits = (hi == 63 ? ~0ull : (1ull << (hi + 1)) - 1) & ~((1ull << lo) - 1);
  bool keep = p.opt.changed;
  Triade* next = ReplaceByConst(p, t, MaskConst(bits, c, s));
  p.opt.changed = keep;
  return next;
}

Triade* SgnExt(Proc& p, Triade* t) {
  Param* x = t->params[0];
  std::uint8_t xs = x->size;
  if (x->typeClass == ir::tc_unsigned) {
    if (xiEnv::info != nullptr) xiEnv::info->InfoPrint(nc::Chars("%s"), nc::Args{nc::Chars("\nUNSIGNED SGNEXT!!!!!!!\n")});
    return ReplaceBy(p, t, p.opt.zeroConsts[ir::tc_unsigned][xs]);
  }
  if (xs >= Analysis::kSizes || p.opt.zeroConsts[ir::tc_int][xs] == nullptr) return t->next;
  if (ProveNonNegative(p, x, ir::tc_int, xs, t)) {
    NC_ASSERT_CODE(x->typeClass == ir::tc_int, kAssertLine);
    return ReplaceBy(p, t, p.opt.zeroConsts[ir::tc_int][xs]);
  }
  if (ProveNegative(p, x, ir::tc_int, xs, t)) {
    NC_ASSERT_CODE(x->typeClass == ir::tc_int, kAssertLine);
    return ReplaceByConst(p, t, Calc::CalcNewInt(-1, xs));
  }
  return t->next;
}

Triade* ChkNil(Proc& p, Triade* t) {
  Param* x = t->params[0];
  if (Analysis::ProveNil(p, x, t)) return Trap(p, t, 20);
  Triade* next = t->next;
  if (Analysis::ProveNotNil(p, x, t)) {
    ControlGraph::KillTriade(p, t);
    return next;
  }
  if (p.opt.machineLevel && DropNilCheckBeforeAccess(p, t)) {
    p.opt.changed = true;
    return next;
  }
  if (PullNilCheckIntoNilBranch(p, t)) {
    p.opt.changed = true;
    return nullptr;
  }
  if (PushNilCheckToPreds(p, t)) {
    p.opt.changed = true;
    return next;
  }
  return next;
}

// The unsigned check x >= y (traps then): decided through signed proofs
// only when y is proved not negative, where the two readings agree.
Triade* ChkGeU(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  if (c != ir::tc_int || s >= Analysis::kSizes) return t->next;
  Param* x = t->params[0];
  Param* y = t->params[1];
  if (!ProveNonNegative(p, y, c, s, t)) return t->next;
  if (Analysis::ProveRelation2(p, x, y, c, s, t)) {
    t->op = ir::o_chklt;
    ir::ReleaseVarUse(p, y);
    ir::CopyParam(p, p.opt.zeroConsts[c][s], y, false);
    p.opt.changed = true;
    return t;
  }
  if (Analysis::ProveRelationSwapped(p, x, y, c, s, t)) return Trap(p, t, CheckTrapCode(t));
  if (ProveNonNegative(p, x, c, s, t)) {
    t->op = ir::o_chkge;
    p.opt.changed = true;
    return t;
  }
  if (ProveNegative(p, x, c, s, t)) return Trap(p, t, CheckTrapCode(t));
  return t->next;
}

namespace {

// v is the value just loaded from where t stores, by a load that
// dominates t with nothing between them writing that memory.
template <class Same>
bool StoresWhatWasLoaded(Proc& p, Triade* t, Param* v, Same same) {
  Triade* d = DefOf(p, v);
  if (d == nullptr || !same(d)) return false;
  if (d->resClass != t->resClass || d->resSize != t->resSize) return false;
  if (Has(d, tf_keepAsWritten) || Has(t, tf_keepAsWritten) || InvolvesMarkedLocal(p, d) ||
      InvolvesMarkedLocal(p, t))
    return false;
  if (!ControlGraph::TriadeDominates(p, d, t)) return false;
  return t->writeSet == nullptr || UnchangedSince(p, d, t, t->writeSet);
}

// A later store of the same kind in t's node overwrites what t wrote
// before anything can read it.
template <class Later>
bool OverwrittenInNode(Proc& p, Triade* t, Later later) {
  for (Triade* x = t->next; x != nullptr; x = x->next) {
    if (later(x)) return true;
    if (x->readSet != nullptr && MayDepend(p, t, x, t->writeSet, x->readSet)) return false;
    if (x->writeSet != nullptr && MayDepend(p, t, x, t->writeSet, x->writeSet)) return false;
    if (ssa::ReachesHandler(x)) return false;
  }
  return false;
}

}  // namespace

Triade* Store(Proc& p, Triade* t) {
  Param* v = t->params[0];
  if (v->kind == ir::pk_none) return Delete(p, t);
  if (IsVar(v)) {
    std::int32_t local = t->res;
    auto sameLocal = [local](const Triade* d) {
      if (d->op == ir::o_load) return d->params[0]->kind == ir::pk_local && d->params[0]->index == local;
      if (d->op == ir::o_loadmem)
        return d->params[0]->kind == ir::pk_addr && d->params[0]->index == local && d->params[0]->offset == 0;
      return false;
    };
    if (StoresWhatWasLoaded(p, t, v, sameLocal)) return Delete(p, t);
  }
  if (t->writeSet != nullptr &&
      OverwrittenInNode(p, t, [t](const Triade* x) { return x->op == ir::o_store && x->res == t->res; }))
    return Delete(p, t);
  return t->next;
}

Triade* StoreMem(Proc& p, Triade* t) {
  if (p.minimalAlloc) return t->next;
  Param* a = t->params[0];
  bool kept = Has(t, tf_storeKept | tf_keepAsWritten) || AlwaysInMemory(p, a);
  if (!kept && t->writeSet != nullptr && IsDeadStore(p, t, t->writeSet)) return Delete(p, t);
  Param* v = t->params[1];
  if (IsVar(v)) {
    auto sameAddress = [a](const Triade* d) {
      const Param* addr = a;
      if (d->op == ir::o_loadmem) return ir::EqualParams(d->params[0], addr);
      if (d->op == ir::o_load)
        return addr->kind == ir::pk_addr && addr->offset == 0 && d->params[0]->kind == ir::pk_local &&
               d->params[0]->index == addr->index;
      return false;
    };
    if (!kept && StoresWhatWasLoaded(p, t, v, sameAddress)) return Delete(p, t);
    return t->next;
  }
  // A later store to the same address of at least this size overwrites all
  // that this one wrote (a shorter one would leave bytes of this one).
  if (!kept && t->writeSet != nullptr &&
      OverwrittenInNode(p, t, [t](const Triade* x) {
        return x->op == ir::o_storemem && ir::EqualParams(x->params[0], t->params[0]) && x->resSize >= t->resSize;
      }))
    return Delete(p, t);
  return t->next;
}

Triade* For(Proc& p, Triade* t) {
  std::int32_t n = t->node;
  if (Node(p, n).nSucc != 2 || t->params.size() < 3 || !IsIntConst(t->params[2])) return t->next;
  std::uint8_t c = t->opClass, s = t->opSize;
  Param* start = t->params[0];
  Param* limit = t->params[1];
  bool down = c == ir::tc_int && Calc::CalcIsNeg(t->params[2]->Value(), static_cast<std::uint8_t>(Calc::CalcSize(t->params[2]->Value())));
  bool once = down ? Analysis::ProveRelationSwapped(p, start, limit, c, s, t) : Analysis::ProveRelation(p, start, limit, c, s, t);
  if (once) {
    ControlGraph::KillArc(p, Node(p, n).succArcs[1]);
    p.opt.graphChanged = true;
    p.opt.changed = true;
    return nullptr;
  }
  bool never = down ? Analysis::ProveRelation2(p, start, limit, c, s, t) : Analysis::ProveRelation2Swapped(p, start, limit, c, s, t);
  if (!never) return t->next;
  Warn(p, t, 902);
  if (t->tag == ir::tag_var) {
    std::int32_t v = t->res;
    ControlGraph::ReplaceVarBy(p, v, start);
    t->tag = ir::tag_none;
    ir::FreeVar(p, v);
  }
  return Decide(p, t, 1);
}

Triade* IfOdd(Proc& p, Triade* t) {
  Param* x = t->params[0];
  if (NoFold(t) || !IsConstOf(x, t->resClass) || !IsIntConst(x)) return t->next;
  return Decide(p, t, (Calc::CalcToInt64(x->Value(), 8) & 1) != 0 ? 0 : 1);
}

Triade* Clear(Proc& p, Triade* t) {
  if (!IsVar(t->params[0]) || Node(p, t->node).first != t || Node(p, t->node).last != t) return t->next;
  Delete(p, t);
  return nullptr;
}

Triade* Pair(Proc& p, Triade* t) {
  Triade* lo = DefOf(p, t->params[0]);
  Triade* hi = DefOf(p, t->params[1]);
  if (lo == nullptr || hi == nullptr || lo->op != ir::o_conv || hi->op != ir::o_hiword) return t->next;
  Param* x = lo->params[0];
  if (!IsVar(x) || !IsVar(hi->params[0]) || x->index != hi->params[0]->index) return t->next;
  Triade* d = DefOf(p, x);
  if (d == nullptr || d->op != ir::o_pair || d->resClass != t->resClass) return t->next;
  return ReplaceBy(p, t, x);
}

}  // namespace Optimize::rules
