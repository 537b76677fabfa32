// Conversion, check and bitwise simplification: the simplifier's rules for
// o_conv and o_cast, the range checks o_chklt and o_chkge, the moves of
// the null check o_chknil, the flattening of an associative operation into
// its single user, shifts and exclusive or.
#include <vector>

#include "natcomp/codegen/opDef.h"
#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/util/Fail.h"

namespace Optimize {

using namespace detail;

namespace {

constexpr int kAssertLine = 15;
constexpr int kAssertCase = 2228;
constexpr std::uint64_t kNeverCrossed = tf_trapMarks | ir::tf_noReturn | tf_fastDecide;

void SetOperand(Proc& p, Param* q, const Param* src) {
  std::uint8_t flags = q->opFlags;
  ir::ReleaseVarUse(p, q);
  ir::CopyParam(p, src, q, true);
  q->opFlags = flags;
}

bool BothIntegerKinds(std::uint8_t a, std::uint8_t b) {
  return a < ir::kTypeClasses && b < ir::kTypeClasses && Analysis::ConstKind[a] == ir::pk_intconst &&
         Analysis::ConstKind[b] == ir::pk_intconst;
}

}  // namespace

Triade* SimplifyConv(Proc& p, Triade* t) {
  Param* x = t->params[0];
  std::uint8_t sc = t->opClass, ss = t->opSize, rc = t->resClass, rs = t->resSize;
  if (rc == sc && rs == ss) return ReplaceBy(p, t, x);
  if (IsConstOf(x, sc) && !NoFold(t) && Fits(x, sc, ss)) {
    pcK::value_rec* v = Calc::CalcConvertChecked(x->Value(), sc, rc, ss, rs);
    return ReplaceBy(p, t, ScratchKind(p, v, Analysis::ConstKind[rc]));
  }
  Triade* d = DefOf(p, x);
  if (d == nullptr) return t->next;
  if (d->op == ir::o_conv) {
    std::uint8_t dsc = d->opClass, dss = d->opSize, drc = d->resClass, drs = d->resSize;
    bool sameOrSign = drc == dsc || (IntegerClass(dsc) && IntegerClass(drc) && dsc != drc);
    if (drs >= dss && rs == dss && sameOrSign && rc == dsc && !(dsc == ir::tc_float && drc != ir::tc_float))
      return ReplaceBy(p, t, d->params[0]);
    bool kinds = BothIntegerKinds(dsc, drc) && BothIntegerKinds(sc, rc);
    if (dss < drs && ss < rs && drs == ss && drc == sc && kinds &&
        ((drc == dsc && rc == sc) || dsc == ir::tc_unsigned)) {
      SetOperand(p, x, d->params[0]);
      t->opClass = dsc;
      t->opSize = dss;
      p.opt.changed = true;
      return t;
    }
    return t->next;
  }
  if (d->op == ir::o_pair && (rc == ir::tc_int || rc == ir::tc_unsigned || rc == ir::tc_ref) && rs <= 4) {
    NC_ASSERT_CODE(sc == ir::tc_int || sc == ir::tc_unsigned, kAssertLine);
    Triade* n = ir::CopyTriade(p, t, 1);
    n->tag = ir::tag_none;
    n->readSet = n->writeSet = nullptr;
    ir::CopyParam(p, d->params[0], n->params[0], true);
    n->opClass = d->params[0]->typeClass;
    n->opSize = d->params[0]->size;
    std::int32_t res = t->res;
    ControlGraph::InsertTriadeBefore(p, n, t);
    ControlGraph::KillTriade(p, t);
    ir::SetVarDef(p, res, n);
    p.opt.changed = true;
    return n;
  }
  return t->next;
}

Triade* SimplifyCast(Proc& p, Triade* t) {
  Param* x = t->params[0];
  std::uint8_t sc = t->opClass, ss = t->opSize, rc = t->resClass, rs = t->resSize;
  if (rc == sc && rs == ss) return ReplaceBy(p, t, x);
  if (IsConstOf(x, sc) && !NoFold(t) && Fits(x, sc, ss) && rc < ir::kTypeClasses &&
      Analysis::ConstKind[rc] != Analysis::kNoKind) {
    pcK::value_rec* v = Calc::CalcUnaryOp15(x->Value(), rc, rs);
    return ReplaceBy(p, t, ScratchKind(p, v, Analysis::ConstKind[rc]));
  }
  Triade* d = DefOf(p, x);
  if (d == nullptr) return t->next;
  if (d->op == ir::o_conv && d->resSize >= d->opSize && d->resClass == d->opClass && rs == d->opSize && rc == sc &&
      d->opClass != ir::tc_float)
    return ReplaceBy(p, t, d->params[0]);
  if (d->op == ir::o_pair && (rc == ir::tc_int || rc == ir::tc_unsigned || rc == ir::tc_ref) && rs == 4) {
    NC_ASSERT_CODE(sc == ir::tc_int || sc == ir::tc_unsigned, kAssertLine);
    SetOperand(p, x, d->params[0]);
    t->opClass = d->params[0]->typeClass;
    t->opSize = d->params[0]->size;
    p.opt.changed = true;
    return t;
  }
  return t->next;
}

namespace {

// The two checks t (trapping when x < 0) and u (x against a bound that is
// a constant not below zero) become one unsigned check in u.
bool MergeIntoUnsigned(Proc& p, Triade* u, std::uint8_t s) {
  Param* k = IsIntConst(u->params[0]) ? u->params[0] : IsIntConst(u->params[1]) ? u->params[1] : nullptr;
  if (k == nullptr || !Fits(k, ir::tc_int, s) || Calc::CalcIsNeg(k->Value(), s)) return false;
  Param* other = k == u->params[0] ? u->params[1] : u->params[0];
  ir::ParConst(k, Calc::CalcConvertChecked(k->Value(), k->typeClass, ir::tc_unsigned, k->size, s));
  if (other->typeClass != ir::tc_unsigned || other->size != s)
    ConvertOperand(p, other, ir::tc_unsigned, s, u, other);
  u->opClass = u->resClass = ir::tc_unsigned;
  return true;
}

}  // namespace

Triade* SimplifyChkLt(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* x = t->params[0];
  Param* y = t->params[1];
  Triade* next = t->next;
  if (Analysis::ProveRelationSwapped(p, x, y, c, s, t)) {
    ControlGraph::KillTriade(p, t);
    p.opt.changed = true;
    return next;
  }
  if (Analysis::ProveRelation2(p, x, y, c, s, t)) return Trap(p, t, CheckTrapCode(t));
  if (c == ir::tc_int && s < Analysis::kSizes && IsOne(y, c, s) && IsIntConst(y)) {
    ir::SwapParams(p, x, y);
    ir::ReleaseVarUse(p, t->params[0]);
    ir::CopyParam(p, p.opt.zeroConsts[c][s], t->params[0], false);
    t->op = ir::o_chkge;
    p.opt.changed = true;
    return t;
  }
  // x < 0 traps, and so does x against a bound not below zero in the next
  // check: one unsigned check traps for both (a negative x reads as a
  // large unsigned number).  A negative bound would let x < 0 through.
  if (p.opt.machineLevel && c == ir::tc_int && IsIntConst(y) && IsZero(y, c, s) && next != nullptr &&
      next->resClass == ir::tc_int && next->resSize == s &&
      ((next->op == ir::o_chkge && ir::EqualParams(next->params[0], x)) ||
       (next->op == ir::o_chklt && ir::EqualParams(next->params[1], x)))) {
    if (MergeIntoUnsigned(p, next, s)) {
      Triade* after = t->next;
      ControlGraph::KillTriade(p, t);
      p.opt.changed = true;
      return after;
    }
  }
  return next;
}

Triade* SimplifyChkGe(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* x = t->params[0];
  Param* y = t->params[1];
  Triade* next = t->next;
  if (Analysis::ProveRelation2(p, x, y, c, s, t)) {
    ControlGraph::KillTriade(p, t);
    p.opt.changed = true;
    return next;
  }
  if (Analysis::ProveRelationSwapped(p, x, y, c, s, t)) {
    ir::TraceHook(p, '1', "Optimize.MakeError (1)");
    return Trap(p, t, CheckTrapCode(t));
  }
  if (c == ir::tc_int && s < Analysis::kSizes && IsOne(y, c, s) && IsIntConst(y)) {
    ir::SwapParams(p, x, y);
    ir::ReleaseVarUse(p, t->params[0]);
    ir::CopyParam(p, p.opt.zeroConsts[c][s], t->params[0], false);
    t->op = ir::o_chklt;
    p.opt.changed = true;
    return t;
  }
  if (p.opt.machineLevel && c == ir::tc_int && next != nullptr && next->op == ir::o_chklt && next->resClass == ir::tc_int &&
      next->resSize == s && ir::EqualParams(next->params[0], x) && IsIntConst(next->params[1]) &&
      IsZero(next->params[1], c, s)) {
    if (MergeIntoUnsigned(p, t, s)) {
      Triade* after = next->next;
      ControlGraph::KillTriade(p, next);
      p.opt.changed = true;
      return after;
    }
  }
  return next;
}

// ---------------------------------------------------------------------------
// Null checks

namespace {

bool Harmless(const Triade* x) {
  std::uint8_t a = ir::Attr(x->op);
  if ((a & (ir::a_readsMem | ir::a_leaves)) != 0) return false;
  if (Has(x, kNeverCrossed | tf_storeKept)) return false;
  return x->op != ir::o_store && x->op != ir::o_storemem && x->op != ir::o_clear;
}

// Nothing is mapped below this address: an access there faults, and the
// run time turns that fault into a NullPointerException.  (It does the same
// for the two header words below a null reference.)
constexpr std::int32_t kFaultingBelow = 0x10000;

// A field access through a null reference faults when the field lies in the
// unmapped first 64 KiB; a field further out reads whatever is mapped there.
bool FieldFaultsThroughNil(Proc& p, const Triade* u) {
  const Param* f = u->params.size() > 1 ? u->params[1] : nullptr;
  auto* field = f != nullptr && f->kind == ir::pk_special ? dynamic_cast<pcK::object_rec*>(f->extra) : nullptr;
  if (field == nullptr) return false;
  std::int32_t offset = opDef::get_obj_info(&p, field);
  return offset >= 0 && offset <= kFaultingBelow - 8;
}

// q addresses p + 8 or p - 4 through a two-operand triad on p.
bool NearAddress(Proc& p, const Param* q, const Param* base) {
  if (ir::EqualParams(q, base)) return true;
  Triade* d = DefOf(p, q);
  if (d == nullptr || d->params.size() != 2 || !ir::EqualParams(d->params[0], base) || !IsIntConst(d->params[1]))
    return false;
  std::int64_t k = Calc::CalcToInt64(d->params[1]->Value(), 8);
  bool sub = d->params[1]->opFlags == 1;
  if (d->op == ir::o_add) return sub ? (k == -8 || k == 4) : (k == 8 || k == -4);
  if (d->op == ir::o_sub) return k == -8 || k == 4;
  return false;
}

bool FiDefinedOperandsOnly(Proc& p, const Triade* t) {
  for (const Param* q : t->params) {
    Triade* d = DefOf(p, q);
    if (d != nullptr && d->node == t->node && d->op != ir::o_fi) return false;
  }
  return true;
}

bool HarmlessBefore(const Proc& p, const Triade* t) {
  for (const Triade* x = p.nodes[static_cast<std::size_t>(t->node)].first; x != t; x = x->next)
    if (!Harmless(x)) return false;
  return true;
}

bool ComparesWithNil(const Proc& p, const Triade* c, const Param* v) {
  if (c->op != ir::o_ifeq) return false;
  for (int i = 0; i < 2; ++i)
    if (ir::EqualParams(c->params[i], v) && ir::EqualParams(c->params[1 - i], p.opt.zeroParam)) return true;
  return false;
}

}  // namespace

bool DropNilCheckBeforeAccess(Proc& p, Triade* t) {
  Param* base = t->params[0];
  if (!IsVar(base)) return false;
  // The access traps where the check did only when nothing between them
  // is seen after a trap: a store (to memory, a field or a variable's home)
  // made between them would be made before the trap instead of never.
  Triade* u = t->next;
  while (u != nullptr) {
    std::uint8_t a = ir::Attr(u->op);
    if ((a & (ir::a_readsMem | ir::a_endsNode | ir::a_leaves | ir::a_effect)) != 0 || Has(u, kNeverCrossed)) break;
    u = u->next;
  }
  if (u == nullptr) return false;
  bool drops = false;
  if ((u->op == ir::o_loadmem || u->op == ir::o_storemem) && NearAddress(p, u->params[0], base)) drops = true;
  if ((u->op == ir::o_getfield || u->op == ir::o_putfield) && ir::EqualParams(u->params[0], base) &&
      FieldFaultsThroughNil(p, u))
    drops = true;
  if (!drops) return false;
  // The access is the check now: it traps where the check did, so no later
  // pass may drop it as unused or move it past what a handler would see.
  u->flags |= ir::tf_mayTrap;
  ControlGraph::KillTriade(p, t);
  return true;
}

bool PullNilCheckIntoNilBranch(Proc& p, Triade* t) {
  if (p.opt.noFork) return false;
  std::int32_t n = t->node;
  if (!FiDefinedOperandsOnly(p, t) || !HarmlessBefore(p, t)) return false;
  for (std::int32_t k = 0; k < Node(p, n).nPred; ++k) {
    std::int32_t pred = Node(p, n).preds[static_cast<std::size_t>(k)];
    Triade* c = Node(p, pred).last;
    if (c == nullptr || c->op != ir::o_ifeq || Node(p, pred).nSucc != 2 ||
        Node(p, pred).succArcs[0] != Node(p, n).predArcs[static_cast<std::size_t>(k)])
      continue;
    const Param* v = OnArc(p, t, t->params[0], k);
    if (!ComparesWithNil(p, c, v)) continue;
    Triade* copy = ir::CopyTriade(p, t, 1);
    ir::CopyParam(p, v, copy->params[0], true);
    ControlGraph::InsertTriadeBefore(p, copy, c);
    FoldBranch(p, pred, 1, true);
    t->flags |= ir::tf_silent;
    p.opt.graphChanged = true;
    return true;
  }
  return false;
}

namespace {

// -1: copying into predecessor k does not pay (a loop exit or back arc
// with a non-constant term); 1: it does; 0: no gain.
int ForkBenefit(Proc& p, Triade* t, std::int32_t k) {
  std::int32_t pred = Node(p, t->node).preds[static_cast<std::size_t>(k)];
  Triade* c = Node(p, pred).last;
  if (c != nullptr && c->op == ir::o_forend) return -1;
  if (t->op == ir::o_chknil) {
    const Param* v = OnArc(p, t, t->params[0], k);
    if (c != nullptr && Node(p, pred).succArcs[0] == Node(p, t->node).predArcs[static_cast<std::size_t>(k)] &&
        ComparesWithNil(p, c, v))
      return 1;
    return c != nullptr && Analysis::ProveNotNil(p, const_cast<Param*>(v), c) ? 1 : 0;
  }
  NC_ASSERT_CODE(t->op == ir::o_add, 1792);
  std::int32_t consts = 0;
  for (Param* q : t->params) {
    const Param* v = OnArc(p, t, q, k);
    if (IsConst(v)) {
      if (IsZero(v, v->typeClass == ir::tc_ref ? std::uint8_t{ir::tc_ref} : t->resClass, t->resSize) &&
          !(v->kind == ir::pk_realconst && !NegativeReal(v)))
        return 1;
      ++consts;
    } else if (v->kind != ir::pk_addr) {
      if (pred == t->node || ControlGraph::Dominates(p, t->node, pred)) return -1;
    }
  }
  return consts >= 2 ? 1 : 0;
}

}  // namespace

// Predecessors a fork copies into at most.  A join of more (a switch of
// many cases whose arms fall through into one another, each adding to one
// sum) keeps its operation: each fork makes the join's phi anew and a copy
// in every predecessor, and a chain of such joins, each gaining the
// predecessors of the one before, would cost the square of its length.
constexpr std::int32_t kMaxForkPreds = 32;

bool ForkPays(Proc& p, Triade* t) {
  std::int32_t preds = Node(p, t->node).nPred;
  if (preds == 0 || preds > kMaxForkPreds) return false;
  bool gain = false;
  for (std::int32_t k = 0; k < preds; ++k) {
    int b = ForkBenefit(p, t, k);
    if (b < 0) return false;
    gain = gain || b > 0;
  }
  return gain;
}

bool PushNilCheckToPreds(Proc& p, Triade* t) {
  if (p.opt.noFork || !FiDefinedOperandsOnly(p, t) || !HarmlessBefore(p, t) || !ForkPays(p, t)) return false;
  std::int32_t n = t->node;
  NC_ASSERT_CODE(Node(p, n).nPred > 1, kAssertLine);
  std::int32_t preds = Node(p, n).nPred;
  for (std::int32_t k = 0; k < preds; ++k) CopyIntoPred(p, t, k);
  ControlGraph::KillTriade(p, t);
  return true;
}

// ---------------------------------------------------------------------------
// Associative operations, shifts, exclusive or

// Operands of one merged associative operation at most: a sum of thousands
// of terms stays a chain of sums of this many, since every merge copies the
// operands and the searches over one operation's operands go by pairs.
constexpr std::int32_t kMaxMergedOperands = 64;

bool MergeIntoUser(Proc& p, Triade* t, Param* u) {
  if (u == nullptr || u->nextUse != nullptr || p.opt.machineLevel || NoFold(t)) return false;
  Triade* s = u->triade;
  if (t->params.size() + s->params.size() - 1 > kMaxMergedOperands) return false;
  if (s == t || s->op != t->op || s->resSize != t->resSize || s->node == ir::kNoNode) return false;
  auto intLike = [](std::uint8_t c) { return c == ir::tc_int || c == ir::tc_unsigned || c == ir::tc_ref; };
  if (s->resClass != t->resClass && !(intLike(s->resClass) && intLike(t->resClass))) return false;
  // A floating sum or product keeps its order of evaluation: only a single
  // operand can stand for the value it computed.
  if ((s->resClass == ir::tc_float || t->resClass == ir::tc_float) && t->params.size() > 1) return false;
  std::uint64_t ts = t->flags & tf_trapMarks, ss = s->flags & tf_trapMarks;
  if (ts != ss) return false;
  if (ts != 0 && (s->resClass != t->resClass || u->paramNo != 0 || u->opFlags != 0)) return false;
  std::int32_t lt = Node(p, t->node).loop, ls = Node(p, s->node).loop;
  if (lt != ls && !ControlGraph::LoopInLoop(p, lt, ls)) return false;
  if (s->pos.PosLineIsNull()) s->pos = t->pos;
  std::int32_t n = t->params.size() + s->params.size() - 1;
  ir::ParamArray fresh = ir::NewParams(p, n, s);
  std::int32_t k = 0;
  for (Param* q : s->params) {
    if (q != u) {
      ir::CopyParamAll(p, q, fresh[k++]);
      continue;
    }
    for (Param* r : t->params) {
      ir::CopyParamAll(p, r, fresh[k]);
      fresh[k]->opFlags = r->opFlags != u->opFlags ? 1 : 0;
      ++k;
    }
  }
  for (Param* q : s->params) ir::ReleaseVarUse(p, q);
  s->params = fresh;
  if (t->tag == ir::tag_var) ir::FreeVar(p, t->res);
  ControlGraph::KillTriade(p, t);
  p.opt.changed = true;
  return true;
}

Triade* SimplifyShift(Proc& p, Triade* t) {
  if (NoFold(t)) return t->next;
  Param* x = t->params[0];
  Param* n = t->params[1];
  if (IsConst(n) && IsZero(n, n->typeClass, n->size)) return ReplaceBy(p, t, x);
  if (IsConst(x) && IsZero(x, t->resClass, t->resSize)) return ReplaceBy(p, t, x);
  if (IsIntConst(x) && IsIntConst(n) && Fits(x, t->resClass, t->resSize)) {
    std::uint8_t sub;
    switch (t->op) {
      case ir::o_shl: sub = pcK::sb_shl; break;
      case ir::o_shr: sub = pcK::sb_shr; break;
      case ir::o_sar: sub = pcK::sb_sar; break;
      default: NC_FAIL(kAssertCase);
    }
    return ReplaceByConst(p, t, Calc::CalcArith(sub, t->resClass, t->resSize, x->Value(), n->Value()));
  }
  return t->next;
}

Triade* SimplifyXor(Proc& p, Triade* t) {
  if (NoFold(t)) return t->next;
  std::uint8_t c = t->resClass, s = t->resSize;
  if (!IntegerClass(c)) return t->next;
  std::int32_t first = -1;
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    Param* q = t->params[i];
    if (!IsIntConst(q) || !Fits(q, c, s)) continue;
    if (first < 0) {
      if (Calc::CalcIsZero(q->Value(), c, s)) {
        p.opt.changed = true;
        return ControlGraph::RemoveFiParam(p, t, i);
      }
      first = i;
      continue;
    }
    pcK::value_rec* v = Calc::CalcArith(pcK::sb_xor, c, s, t->params[first]->Value(), q->Value());
    p.opt.changed = true;
    return MergeOperands(p, t, Scratch(p, v), first, i);
  }
  // Sinking below a conversion: (T) (x ^ k) for a narrower x is done in
  // x's own type when the user keeps no more bits than x has.
  Param* k = nullptr;
  Param* x = nullptr;
  if (!VarAndConst(t, true, x, k)) return t->next;
  Triade* d = DefOf(p, x);
  Param* u = SingleUse(p, t);
  if (d == nullptr || d->op != ir::o_conv || d->opSize > 4 || d->opClass == ir::tc_float || !IntegerClass(d->opClass) ||
      SingleUse(p, d) != x || u == nullptr)
    return t->next;
  Triade* user = u->triade;
  if (user->op != ir::o_conv || user->resClass == ir::tc_float || !IntegerClass(user->resClass) ||
      user->resSize > d->opSize)
    return t->next;
  std::uint8_t nc = d->opClass, ns = d->opSize;
  pcK::value_rec* narrow = Calc::CalcUnaryOp15(k->Value(), nc, ns);
  std::int32_t tv = t->res, dv = d->res;
  ControlGraph::UnlinkTriade(p, t);
  ControlGraph::InsertTriadeBefore(p, t, d);
  t->opClass = t->resClass = nc;
  t->opSize = t->resSize = ns;
  ir::ParConst(k, narrow);
  SetOperand(p, x, d->params[0]);
  // t computes the narrow value into d's old variable, d converts it into
  // t's old variable.
  ir::SetVarDef(p, dv, t);
  ir::SetVarDef(p, tv, d);
  ir::ReleaseVarUse(p, d->params[0]);
  ir::ParVarUse(p, d->params[0], dv);
  p.opt.changed = true;
  return d->next;
}

}  // namespace Optimize
