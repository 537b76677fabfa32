// The simplifier's rules for comparisons: the branches o_ifle, o_ifeq,
// o_ifbit, o_iftest and o_case, the selects o_selle and o_seleq, and
// o_hiword.  Branches proved to go one way become gotos, selects with a
// proved condition their alternative; widenings and added constants are
// stripped from compared operands, a comparison with the constant one is
// normalised, branches are threaded through nodes holding only a phi, and
// bit-test branches are lowered.
//
// Floating comparisons keep Java's results: a conversion is stripped only
// where it is exact for every source value, and the equality with a sum is
// solved for integers only (rounding breaks it for floats).
#include <cmath>

#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/util/Fail.h"

namespace Optimize {

using namespace detail;

namespace {

constexpr int kAssertLine = 15;

// a = b: proved, or the same operand of a class without NaN.
bool ProvedEqual(Proc& p, Param* a, Param* b, std::uint8_t c, std::uint8_t s, Triade* ctx) {
  if (c != ir::tc_float && c != ir::tc_cplx && a->kind == b->kind && a->kind != ir::pk_none && ir::EqualParams(a, b))
    return true;
  return Analysis::ProveEqual(p, a, b, c, s, ctx);
}

// Both successors of t's node are one node that begins with no phi.
bool SameSuccessors(Proc& p, Triade* t) {
  const ir::NodeType& n = Node(p, t->node);
  if (n.nSucc != 2 || n.succs[0] != n.succs[1]) return false;
  Triade* first = Node(p, n.succs[0]).first;
  if (first != nullptr && first->op == ir::o_fi) return false;
  ir::TraceHook(p, 'o', "Optimize.TryRemoveCmpAsSenseless() starts (o)");
  Decide(p, t, 0);
  return true;
}

// The conversion d turns every value of its source type into a distinct
// value of its result type with the same order (integer widenings, and
// integers into floats whose mantissa holds them).
bool ExactConversion(const Triade* d, bool allowEqualSizes) {
  std::uint8_t sc = d->opClass, ss = d->opSize, rc = d->resClass, rs = d->resSize;
  if (sc == ir::tc_float) return false;
  if (!(rs > ss || (allowEqualSizes && rs == ss))) return false;
  if (rc == ir::tc_float) {
    std::int32_t mantissa = rs == 4 ? 24 : 53;
    std::int32_t bits = 8 * ss - (sc == ir::tc_int ? 1 : 0);
    return (sc == ir::tc_int || sc == ir::tc_unsigned) && bits <= mantissa;
  }
  if (sc == ir::tc_int) return rc == ir::tc_int && rs >= ss;
  if (sc == ir::tc_unsigned) return (rc == ir::tc_int && rs > ss) || (rc == ir::tc_unsigned && rs >= ss);
  return false;
}

// A floating constant that no integer converted to a float can equal:
// NaN, or a finite value with a fraction.
bool NoIntegerEquals(const Param* k) {
  double x = k->Value()->get_longreal();
  if (std::isnan(x)) return true;
  return std::isfinite(x) && std::fabs(x) < 4.0e18 && x != std::trunc(x);
}

// Replaces operand q of its triad by a (linked) copy of src.
void SetOperand(Proc& p, Param* q, const Param* src) {
  std::uint8_t flags = q->opFlags;
  ir::ReleaseVarUse(p, q);
  ir::CopyParam(p, src, q, true);
  q->opFlags = flags;
}

bool StripWidening(Proc& p, Triade* t) {
  Triade* da = DefOf(p, t->params[0]);
  Triade* db = DefOf(p, t->params[1]);
  if (da == nullptr || db == nullptr || da->op != ir::o_conv || db->op != ir::o_conv) return false;
  if (da->resClass != db->resClass || da->resSize != db->resSize || da->opClass != db->opClass ||
      da->opSize != db->opSize)
    return false;
  if (da->resClass == ir::tc_float || da->opClass == ir::tc_float) return false;
  if (da->resSize < da->opSize || da->opClass != da->resClass) return false;
  std::uint8_t c = da->opClass, s = da->opSize;
  SetOperand(p, t->params[0], da->params[0]);
  SetOperand(p, t->params[1], db->params[0]);
  t->opClass = t->resClass = c;
  t->opSize = t->resSize = s;
  p.opt.changed = true;
  return true;
}

// t compares a converted value with a constant: compare the value before
// the conversion with the constant converted back.  NIL: nothing done;
// else the triad to continue with.
bool NarrowConvCompare(Proc& p, Triade* t, bool allowEqualSizes, bool& decided) {
  decided = false;
  std::uint8_t oc = t->opClass;
  if (oc != ir::tc_int && oc != ir::tc_float) return false;
  std::int32_t ki = IsConstOf(t->params[0], oc) ? 0 : IsConstOf(t->params[1], oc) ? 1 : -1;
  if (ki < 0) return false;
  Param* k = t->params[ki];
  Param* x = t->params[1 - ki];
  Triade* d = DefOf(p, x);
  if (d == nullptr || d->op != ir::o_conv || d->opClass == ir::tc_float || d->resClass != oc) return false;
  if (!(d->resSize > d->opSize || (allowEqualSizes && d->resSize >= d->opSize))) return false;
  if (d->resClass == ir::tc_float) {
    // No integer converted to a float equals NaN or a value with a fraction.
    if (NoIntegerEquals(k)) {
      if (t->op == ir::o_ifeq) {
        decided = true;
        Decide(p, t, 1);
        return true;
      }
      return false;
    }
  }
  if (!ExactConversion(d, allowEqualSizes)) return false;
  if (!Analysis::ConstFitsType(d->resClass, d->resSize, k) || !Analysis::ConstFitsType(d->opClass, d->opSize, k))
    return false;
  pcK::value_rec* narrow =
      Calc::CalcConvertChecked(k->Value(), k->typeClass, d->opClass, k->size, d->opSize);
  std::uint8_t sc = d->opClass, ss = d->opSize;
  SetOperand(p, x, d->params[0]);
  ir::ParConst(k, narrow);
  t->opClass = t->resClass = sc;
  t->opSize = t->resSize = ss;
  p.opt.changed = true;
  return true;
}

// The constant operand and the variable operand of a comparison.
bool ConstAndVar(Triade* t, Param*& k, Param*& x) {
  std::uint8_t c = t->opClass;
  if (IsConstOf(t->params[1], c) && IsVar(t->params[0])) {
    k = t->params[1];
    x = t->params[0];
    return true;
  }
  if (IsConstOf(t->params[0], c) && IsVar(t->params[1])) {
    k = t->params[0];
    x = t->params[1];
    return true;
  }
  return false;
}

// Whether y is a phi that takes the sum d's result: d steps a value
// round a loop (y the value before the step, d's result the next one).
bool StepsPhi(Proc& p, const Param* y, const Triade* d) {
  Triade* phi = DefOf(p, y);
  if (phi == nullptr || phi->op != ir::o_fi) return false;
  for (const Param* q : phi->params)
    if (IsVar(q) && q->index == d->res) return true;
  return false;
}

// y + c = k solved for y, for integer sums (and address sums): the
// addition leaves the comparison.  A sum that stays (it has other uses)
// and steps a loop's phi y keeps the comparison: comparing the phi would
// hold the value before the step and the one after it at once (a
// down-counter's decrement and its test on the next value).
bool MoveAddConstant(Proc& p, Param* k, Param* x, Triade* d) {
  if (d->op != ir::o_add || d->params.size() != 2 || NoFold(d)) return false;
  std::uint8_t c = d->resClass, s = d->resSize;
  if (!IntegerClass(c) && c != ir::tc_ref) return false;
  std::int32_t ci = IsIntConst(d->params[1]) ? 1 : IsIntConst(d->params[0]) ? 0 : -1;
  if (ci < 0 || !IsIntConst(k)) return false;
  Param* cst = d->params[ci];
  Param* y = d->params[1 - ci];
  if (y->kind == ir::pk_none || IsConst(y)) return false;
  if (d->tag == ir::tag_var && StepsPhi(p, y, d)) {
    Param* u = FirstUse(p, d->res);
    if (u != nullptr && (u != x || u->nextUse != nullptr)) return false;
  }
  std::uint8_t ac = c, as = s;
  if (c == ir::tc_ref) {
    if (cst->typeClass == ir::tc_ref || k->typeClass == ir::tc_ref) {
      ac = ir::tc_ref;
      as = 4;
    } else {
      ac = cst->typeClass;
      as = cst->size;
    }
  }
  if (!Fits(cst, ac, as) || !Fits(k, ac, as)) return false;
  // y*sy + c' = k, so y = (k - c') * sy.
  pcK::value_rec* v = Calc::CalcArith(cst->opFlags == 1 ? pcK::sb_plus : pcK::sb_minus, ac, as, k->Value(), cst->Value());
  std::uint8_t rc = ac == ir::tc_ref ? std::uint8_t{ir::tc_int} : ac;
  if (y->opFlags == 1) v = Calc::CalcUnaryOp(pcK::su_neg, rc, as, v);
  ir::ParConst(k, v);
  if (k->typeClass != x->typeClass && IntegerClass(x->typeClass) && x->size == k->size)
    k->typeClass = x->typeClass;
  SetOperand(p, x, y);
  x->opFlags = 0;
  if (d->tag == ir::tag_var && FirstUse(p, d->res) == nullptr) Delete(p, d);
  p.opt.changed = true;
  return true;
}

// Whether constant operand a equals k: 1 yes, 0 no, -1 unknown.
int ConstEquals(const Param* a, const Param* k, std::uint8_t cls, std::uint8_t size) {
  if (IsConst(a) && IsConst(k)) {
    if (!Fits(a, cls, size) || !Fits(k, cls, size)) return -1;
    return Calc::CalcRelation(pcK::sb_equ, a->Value(), k->Value(), cls, size, false) ? 1 : 0;
  }
  if (a->kind == ir::pk_addr && k->kind == ir::pk_addr) return ir::EqualParams(a, k) ? 1 : -1;
  return -1;
}

// N holds only the phi d and the branch t: every predecessor goes straight
// to the branch's outcome for its phi operand.
void ThreadPhiBranch(Proc& p, Triade* t, Triade* d, Param* k) {
  std::int32_t n = t->node;
  std::int32_t eq = Node(p, n).succArcs[0], ne = Node(p, n).succArcs[1];
  std::int32_t eqNode = Node(p, n).succs[0], neNode = Node(p, n).succs[1];
  std::vector<std::int32_t> arcs(Node(p, n).predArcs.begin(), Node(p, n).predArcs.begin() + Node(p, n).nPred);
  std::vector<int> outcome;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(arcs.size()); ++i)
    outcome.push_back(ConstEquals(d->params[i], k, t->opClass, t->opSize));
  for (std::size_t i = 0; i < arcs.size(); ++i)
    RetargetArc(p, arcs[i], outcome[i] == 1 ? eqNode : neNode, outcome[i] == 1 ? eq : ne);
  ControlGraph::SilenceNode(p, n);
  ControlGraph::KillNode(p, n, true, false);
  p.opt.changed = true;
  p.opt.graphChanged = true;
}

// The o_ifeq operand rules.
bool SimplifyEqualityOperand(Proc& p, Triade* t) {
  Param* k = nullptr;
  Param* x = nullptr;
  if (!ConstAndVar(t, k, x)) return false;
  Triade* d = DefOf(p, x);
  if (d == nullptr) return false;
  if (d->op == ir::o_add) {
    if (MoveAddConstant(p, k, x, d)) return true;
  } else if (d->op == ir::o_fi) {
    bool allConst = true;
    bool mayEqual = false, unknown = false;
    for (Param* q : d->params) {
      if (q->kind != ir::pk_intconst && q->kind != ir::pk_addr && q->kind != ir::pk_realconst &&
          q->kind != ir::pk_cplxconst && q->kind != ir::pk_proc) {
        allConst = false;
        break;
      }
      int e = ConstEquals(q, k, t->opClass, t->opSize);
      if (e != 0) mayEqual = true;
      if (e < 0) unknown = true;
    }
    if (allConst) {
      if (!mayEqual) {
        Decide(p, t, 1);
        return true;
      }
      if (!unknown && Node(p, d->node).first == d && d->next == t && d->node == t->node && SingleUse(p, d) == x) {
        ThreadPhiBranch(p, t, d, k);
        return true;
      }
    }
  }
  bool decided = false;
  return NarrowConvCompare(p, t, true, decided);
}

}  // namespace

Triade* TryRemoveCmpAsSenseless(Proc& p, Triade* t) {
  if (NoFold(t)) return nullptr;
  if (SameSuccessors(p, t)) return nullptr;
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* a = t->params[0];
  Param* b = t->params[1];
  bool uns = Has(t, tf_unsignedCmp);
  // With the unsigned mark, the signed proofs decide only while both
  // operands are not negative, where both readings agree.
  bool agree = !uns || (ProveNonNegative(p, a, ir::tc_int, s, t) && ProveNonNegative(p, b, ir::tc_int, s, t));
  if (Analysis::ProveRelation(p, a, b, c, s, t) && (!uns || ProveNonNegative(p, a, ir::tc_int, s, t)))
    return Decide(p, t, 0);
  if (Analysis::ProveRelation2Swapped(p, a, b, c, s, t) && agree) return Decide(p, t, 1);
  if (uns && ProveNegative(p, a, ir::tc_int, s, t) && ProveNonNegative(p, b, ir::tc_int, s, t)) return Decide(p, t, 1);
  if (StripWidening(p, t)) return nullptr;
  if (TryReturnSelect(p, t)) return nullptr;
  if (IntegerClass(c) && IsIntConst(a) && IsOne(a, a->typeClass, a->size)) {
    ir::SwapParams(p, a, b);
    ControlGraph::ExchangeSuccessors(p, t->node);
    ir::ReleaseVarUse(p, t->params[1]);
    ir::CopyParam(p, p.opt.zeroConsts[c][s], t->params[1], false);
    if (c == ir::tc_unsigned) t->op = ir::o_ifeq;
    p.opt.changed = true;
    return nullptr;
  }
  bool decided = false;
  NarrowConvCompare(p, t, false, decided);
  return nullptr;
}

Triade* SimplifyIfEq(Proc& p, Triade* t) {
  if (NoFold(t)) return nullptr;
  if (SameSuccessors(p, t)) return nullptr;
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* a = t->params[0];
  Param* b = t->params[1];
  if (ProvedEqual(p, a, b, c, s, t)) return Decide(p, t, 0);
  bool differ = Analysis::ProveRelation3(p, a, b, c, s, t);
  if (!differ && c == ir::tc_ref) {
    auto isNil = [](const Param* q) {
      return IsIntConst(q) && q->size == 4 && Calc::CalcCompare(pcK::sb_equ, q->Value(), Calc::CalcZero());
    };
    differ = (isNil(a) && Analysis::ProveNotNil(p, b, t)) || (isNil(b) && Analysis::ProveNotNil(p, a, t));
  }
  if (differ) {
    if (Has(t, tf_fastDecide)) {
      FoldBranch(p, t->node, 1, false);
      p.opt.changed = true;
      return nullptr;
    }
    return Decide(p, t, 1);
  }
  if (StripWidening(p, t)) return nullptr;
  if (TryReturnSelect(p, t)) return nullptr;
  SimplifyEqualityOperand(p, t);
  return nullptr;
}

Triade* SimplifySelLe(Proc& p, Triade* t) {
  if (NoFold(t)) return t->next;
  std::uint8_t c = t->opClass, s = t->opSize;
  Param* a = t->params[0];
  Param* b = t->params[1];
  bool uns = Has(t, tf_unsignedCmp);
  bool agree = !uns || (ProveNonNegative(p, a, ir::tc_int, s, t) && ProveNonNegative(p, b, ir::tc_int, s, t));
  if (Analysis::ProveRelation(p, a, b, c, s, t) && (!uns || ProveNonNegative(p, a, ir::tc_int, s, t))) {
    Warn(p, t, 902);
    return ReplaceBy(p, t, t->params[2]);
  }
  if (Analysis::ProveRelation2Swapped(p, a, b, c, s, t) && agree) {
    Warn(p, t, 902);
    return ReplaceBy(p, t, t->params[3]);
  }
  if (IntegerClass(c) && IsIntConst(a) && IsOne(a, a->typeClass, a->size)) {
    ir::SwapParams(p, a, b);
    ir::SwapParams(p, t->params[2], t->params[3]);
    ir::ReleaseVarUse(p, t->params[1]);
    ir::CopyParam(p, p.opt.zeroConsts[c][s], t->params[1], false);
    if (c == ir::tc_unsigned) t->op = ir::o_seleq;
    p.opt.changed = true;
  }
  return t->next;
}

namespace {

bool ConstEqualsAlternative(const Param* c, const Param* alt) {
  return IsConst(c) && IsIntConst(alt) && Fits(c, alt->typeClass, alt->size) &&
         Calc::CalcRelation(pcK::sb_equ, c->Value(), alt->Value(), alt->typeClass, alt->size, false);
}

}  // namespace

Triade* SimplifySelEq(Proc& p, Triade* t) {
  NC_ASSERT_CODE(IsIntConst(t->params[2]) && IsIntConst(t->params[3]), kAssertLine);
  if (NoFold(t)) return t->next;
  std::uint8_t c = t->opClass, s = t->opSize;
  Param* a = t->params[0];
  Param* b = t->params[1];
  if (ProvedEqual(p, a, b, c, s, t)) {
    Warn(p, t, 902);
    return ReplaceBy(p, t, t->params[2]);
  }
  auto nilVsAddr = [](const Param* x, const Param* y) {
    return x->kind == ir::pk_addr && IsIntConst(y) && y->size == 4 &&
           Calc::CalcCompare(pcK::sb_equ, y->Value(), Calc::CalcZero());
  };
  if (Analysis::ProveRelation3(p, a, b, c, s, t) || nilVsAddr(a, b) || nilVsAddr(b, a)) {
    Warn(p, t, 902);
    return ReplaceBy(p, t, t->params[3]);
  }
  // The select's only user compares it with a constant.
  if (Param* u = SingleUse(p, t); u != nullptr && u->triade->op == ir::o_ifeq) {
    Triade* br = u->triade;
    Param* k = br->params[1 - u->paramNo];
    if (k->kind == ir::pk_intconst || k->kind == ir::pk_realconst) {
      bool isX = ConstEqualsAlternative(k, t->params[2]);
      bool isY = ConstEqualsAlternative(k, t->params[3]);
      if (isX && isY) {
        // Both alternatives are c: the branch always finds them equal.
        Decide(p, br, 0);
        return t->next;
      }
      if (isX || isY) {
        if (!isX) ControlGraph::ExchangeSuccessors(p, br->node);
        SetOperand(p, br->params[0], a);
        SetOperand(p, br->params[1], b);
        br->opClass = br->resClass = c;
        br->opSize = br->resSize = s;
        return Delete(p, t);
      }
      Decide(p, br, 1);
      return t->next;
    }
  }
  // A select of a select: c = (v = k2 ? x2 : y2).
  for (std::int32_t i = 0; i < 2; ++i) {
    Param* cst = t->params[i];
    Triade* inner = DefOf(p, t->params[1 - i]);
    if (!IsIntConst(cst) || inner == nullptr || inner == t || inner->op != ir::o_seleq) continue;
    std::int32_t ik = IsIntConst(inner->params[0]) ? 0 : IsIntConst(inner->params[1]) ? 1 : -1;
    if (ik < 0 || !IsVar(inner->params[1 - ik])) continue;
    bool isX = ConstEqualsAlternative(cst, inner->params[2]);
    bool isY = ConstEqualsAlternative(cst, inner->params[3]);
    if (!isX && !isY) {
      ReplaceBy(p, t, t->params[3]);
      return nullptr;
    }
    if (isX && isY) continue;
    if (isY) ir::SwapParams(p, t->params[2], t->params[3]);
    const Param* iv = inner->params[1 - ik];
    const Param* ic = inner->params[ik];
    SetOperand(p, t->params[0], iv);
    SetOperand(p, t->params[1], ic);
    t->opClass = inner->opClass;
    t->opSize = inner->opSize;
    p.opt.changed = true;
    return nullptr;
  }
  return t->next;
}

Triade* SimplifyCase(Proc& p, Triade* t) {
  if (NoFold(t)) return nullptr;
  std::uint8_t c = t->opClass, s = t->opSize;
  Param* sel = t->params[0];
  std::int32_t ranges = (t->params.size() - 1) / 2;
  Analysis::UseScope scope(p);  // every range asks about sel at t
  for (std::int32_t r = 0; r < ranges; ++r)
    if (Analysis::ProveRelation(p, t->params[1 + 2 * r], sel, c, s, t) &&
        Analysis::ProveRelation(p, sel, t->params[2 + 2 * r], c, s, t))
      return Decide(p, t, r);
  const ir::NodeType& n = Node(p, t->node);
  if (ranges > 0 && n.nSucc == ranges + 1 &&
      (Analysis::ProveRelation2(p, sel, t->params[1], c, s, t) ||
       Analysis::ProveRelation2Swapped(p, sel, t->params[t->params.size() - 1], c, s, t)))
    return Decide(p, t, ranges);
  if (n.nSucc > 0) {
    bool same = true;
    for (std::int32_t i = 1; i < n.nSucc; ++i) same = same && n.succs[static_cast<std::size_t>(i)] == n.succs[0];
    Triade* first = Node(p, n.succs[0]).first;
    if (same && (first == nullptr || first->op != ir::o_fi)) return Decide(p, t, 0);
  }
  return nullptr;
}

Triade* SimplifyIfBit(Proc& p, Triade* t) {
  if (NoFold(t) || t->resClass == ir::tc_ref) return nullptr;
  if (SameSuccessors(p, t)) return nullptr;
  Param* nb = t->params[0];
  Param* v = t->params[1];
  std::uint8_t c = t->resClass, s = t->resSize;
  if (!IsIntConst(nb)) return nullptr;
  std::int64_t n = Calc::CalcToInt64(nb->Value(), 8);
  if (n < 0 || n >= 8 * s) return Trap(p, t, 1);
  if (!IsIntConst(v)) {
    if (s == 8 || !IntegerClass(c)) return nullptr;
    Triade* a = ir::NewTriadeInit(p, 2, ir::o_and, c, s);
    ir::CopyParam(p, v, a->params[0], true);
    pcK::value_rec* mask = Calc::CalcSetRange(static_cast<std::int32_t>(n), static_cast<std::int32_t>(n), s);
    ir::ParConst(a->params[1], c == ir::tc_unsigned ? mask : Calc::CalcUnaryOp15(mask, c, s));
    a->pos = t->pos;
    ir::SetResultNewVar(p, a);
    ControlGraph::InsertTriadeBefore(p, a, t);
    Triade* br = ir::NewTriadeInit(p, 2, ir::o_ifeq, c, s);
    ir::ParVarUse(p, br->params[0], a->res);
    ir::ParConst(br->params[1], p.opt.zeroConsts[c][s]->Value());
    br->pos = t->pos;
    br->flags = t->flags;
    ControlGraph::InsertTriadeBefore(p, br, t);
    ControlGraph::ExchangeSuccessors(p, t->node);
    ControlGraph::KillTriade(p, t);
    p.opt.changed = true;
    return a;
  }
  if (Calc::CalcIsNeg(v->Value(), v->size) && v->typeClass == ir::tc_int) return Decide(p, t, 1);
  std::uint64_t bits = static_cast<std::uint64_t>(Calc::CalcToInt64(v->Value(), 8));
  return Decide(p, t, n <= 31 && ((bits >> n) & 1) != 0 ? 0 : 1);
}

Triade* SimplifyIfTest(Proc& p, Triade* t) {
  Param* a = t->params[0];
  Param* b = t->params[1];
  std::uint8_t c = t->resClass, s = t->resSize;
  if (!NoFold(t) && IsIntConst(a) && IsIntConst(b)) {
    std::int32_t width = std::min<std::int32_t>(8 * s, 32);
    std::uint64_t mask = width >= 64 ? ~0ull : (1ull << width) - 1;
    auto word = [](const Param* q) { return static_cast<std::uint64_t>(Calc::CalcToInt64(q->Value(), 8)); };
    std::uint64_t x = word(a) & mask, y = word(b) & mask;
    return Decide(p, t, (x & ~y) == 0 ? 0 : 1);
  }
  if (p.opt.machineLevel) {
    Triade* v = ir::NewTriadeInit(p, 2, ir::o_and, c, s);
    ir::CopyParam(p, a, v->params[0], true);
    ir::CopyParam(p, b, v->params[1], true);
    v->pos = t->pos;
    ir::SetResultNewVar(p, v);
    ControlGraph::InsertTriadeBefore(p, v, t);
    Triade* br = ir::NewTriadeInit(p, 2, ir::o_ifeq, c, s);
    ir::ParVarUse(p, br->params[0], v->res);
    ir::CopyParam(p, a, br->params[1], true);
    br->pos = t->pos;
    ControlGraph::InsertTriadeBefore(p, br, t);
    ControlGraph::KillTriade(p, t);
    p.opt.changed = true;
    return v;
  }
  return nullptr;
}

Triade* SimplifyHiWord(Proc& p, Triade* t) {
  Param* x = t->params[0];
  std::uint8_t c = t->resClass, s = t->resSize;
  if (IsIntConst(x)) return ReplaceByConst(p, t, Calc::CalcUnaryOp(pcK::su_hiword, c, s, x->Value()));
  Triade* d = DefOf(p, x);
  if (d == nullptr) return t->next;
  if (d->op == ir::o_pair && d->params.size() == 2) {
    Param* hi = d->params[1];
    if (hi->typeClass == c) return ReplaceBy(p, t, hi);
    bool allZeroTests = true;
    for (Param* u = FirstUse(p, t->res); u != nullptr; u = u->nextUse) {
      Triade* br = u->triade;
      Param* other = br->params[1 - u->paramNo];
      allZeroTests = allZeroTests && br->op == ir::o_ifeq && br->params.size() == 2 && IsIntConst(other) &&
                     IsZero(other, other->typeClass, other->size);
    }
    if (!allZeroTests || FirstUse(p, t->res) == nullptr) return t->next;
    while (Param* u = FirstUse(p, t->res)) {
      Triade* br = u->triade;
      Param* other = br->params[1 - u->paramNo];
      SetOperand(p, u, hi);
      ir::CopyParam(p, p.opt.zeroConsts[hi->typeClass][hi->size], other, false);
      br->opClass = br->resClass = hi->typeClass;
      br->opSize = br->resSize = hi->size;
    }
    p.opt.changed = true;
    return t->next;
  }
  if (d->op == ir::o_conv && d->opSize == 4 && d->resSize == 8) {
    auto refLike = [](std::uint8_t k) { return k == ir::tc_unsigned || k == ir::tc_ref; };
    if (refLike(d->opClass) && refLike(d->resClass)) return ReplaceBy(p, t, p.opt.zeroConsts[c][s]);
    if (d->opClass == ir::tc_int && d->resClass == ir::tc_int) {
      t->op = ir::o_sgnext;
      SetOperand(p, x, d->params[0]);
      t->opClass = d->opClass;
      t->opSize = d->opSize;
      p.opt.changed = true;
      return t;
    }
  }
  return t->next;
}

}  // namespace Optimize
