// Multiplicative simplification: the simplifier's rules for products
// (o_mul, any number of operands), quotients (o_div, the floored division;
// o_slash, the truncating one) and remainders (o_mod, o_rem).
//
// Integer results wrap around (Java's int and long): every rewrite here is
// an identity modulo 2^n, except the exact division, which needs a proof
// that the dividend's true value lies in its type.  Floating results keep IEEE 754: a zero factor
// or a zero dividend folds only for integers (x * 0.0 is NaN for infinite
// x and -0.0 for negative x; 0.0 / q is NaN for q = 0), and only the first
// two factors of a floating product are folded.
#include <algorithm>
#include <vector>

#include "natcomp/codegen/opAttrs.h"
#include "natcomp/ir/opTune.h"
#include "natcomp/triadopt/Optimize_internal.h"
#include "natcomp/util/Fail.h"

namespace Optimize {

using namespace detail;

namespace {

constexpr int kAssertLine = 15;
constexpr std::uint8_t kPentiumPro = 5;
constexpr std::uint32_t kSpace = 0x800;  // option-word bit of SPACE

// x * n emitted in front of `before`: a two-operand copy of t.
Triade* EmitMul(Proc& p, Triade* t, Triade* before, std::int32_t x, std::uint32_t n) {
  Triade* m = ir::CopyTriade(p, t, 2);
  m->op = ir::o_mul;
  m->tag = ir::tag_none;
  m->readSet = m->writeSet = nullptr;
  m->flags &= ~tf_trapMarks;
  ir::ParVarUse(p, m->params[0], x);
  ir::ParConst(m->params[1], Calc::CalcMake(static_cast<std::int32_t>(n), t->resClass, t->resSize));
  ir::SetResultNewVar(p, m);
  ControlGraph::InsertTriadeBefore(p, m, before);
  return m;
}

void DecomposeMul(Proc& p, Triade* t, std::int32_t x, std::uint32_t v, Triade*& last) {
  while (v > 5 && v != 8 && v != 9) {
    std::uint32_t f = v % 9 == 0 ? 9 : v % 3 == 0 ? 3 : v % 5 == 0 ? 5 : 0;
    if (f != 0) {
      last = EmitMul(p, t, t, x, f);
      x = last->res;
      v /= f;
      if (v == 1) return;
      continue;
    }
    bool low = (v & 1) != 0;
    std::int32_t e = 0;
    do {
      v >>= 1;
      ++e;
    } while ((v & 1) == 0);
    std::int32_t partial = x;
    if (v != 1) {
      DecomposeMul(p, t, x, v, last);
      partial = last->res;
    }
    Triade* sh = ir::CopyTriade(p, t, 2);
    sh->op = ir::o_shl;
    sh->tag = ir::tag_none;
    sh->readSet = sh->writeSet = nullptr;
    sh->flags &= ~tf_trapMarks;
    sh->opClass = ir::tc_int;
    sh->opSize = 1;
    ir::ParVarUse(p, sh->params[0], partial);
    ir::ParConst(sh->params[1], Calc::CalcInt(e, 1));
    ir::SetResultNewVar(p, sh);
    ControlGraph::InsertTriadeBefore(p, sh, t);
    last = sh;
    if (low) {
      Triade* add = ir::CopyTriade(p, t, 2);
      add->op = ir::o_add;
      add->tag = ir::tag_none;
      add->readSet = add->writeSet = nullptr;
      add->flags &= ~tf_trapMarks;
      add->opClass = t->resClass;
      add->opSize = t->resSize;
      ir::ParVarUse(p, add->params[0], sh->res);
      ir::ParVarUse(p, add->params[1], x);
      ir::SetResultNewVar(p, add);
      ControlGraph::InsertTriadeBefore(p, add, t);
      last = add;
    }
    return;
  }
  last = EmitMul(p, t, t, x, v);
}

// The one-operand triad op(x) of t's result type, in front of `before`.
Triade* Unary(Proc& p, Triade* t, std::uint8_t op, const Param* x, Triade* before) {
  Triade* g = ir::NewTriadeInit(p, 1, op, t->resClass, t->resSize);
  g->pos = t->pos;
  g->flags = t->flags & ~tf_trapMarks;
  ir::CopyParam(p, x, g->params[0], true);
  ir::SetResultNewVar(p, g);
  ControlGraph::InsertTriadeBefore(p, g, before);
  return g;
}

Triade* Binary(Proc& p, Triade* t, std::uint8_t op, std::int32_t a, std::int32_t b, bool subtractB) {
  Triade* x = ir::NewTriadeInit(p, 2, op, t->resClass, t->resSize);
  x->pos = t->pos;
  x->flags = t->flags & ~tf_trapMarks;
  ir::ParVarUse(p, x->params[0], a);
  ir::ParVar(p, x->params[1], b, true, subtractB ? 1 : 0);
  ir::SetResultNewVar(p, x);
  return x;
}

// --- Exact division -------------------------------------------------------

using Wide = __int128;

// The values of an integer class and size.
void TypeRange(std::uint8_t c, std::uint8_t s, Wide& lo, Wide& hi) {
  const int bits = 8 * s;
  if (c == ir::tc_unsigned) {
    lo = 0;
    hi = (Wide{1} << bits) - 1;
  } else {
    lo = -(Wide{1} << (bits - 1));
    hi = (Wide{1} << (bits - 1)) - 1;
  }
}

// An integer constant read in the class and size.
Wide ConstValue(const Param* q, std::uint8_t c, std::uint8_t s) {
  auto raw = static_cast<std::uint64_t>(Calc::CalcToInt64(q->Value(), 8));
  if (s < 8) raw &= (std::uint64_t{1} << (8 * s)) - 1;
  if (c == ir::tc_unsigned) return static_cast<Wide>(raw);
  if (s < 8 && (raw >> (8 * s - 1)) != 0) return static_cast<Wide>(raw) - (Wide{1} << (8 * s));
  return static_cast<Wide>(static_cast<std::int64_t>(raw));
}

// A defining triad whose operands the exact division may follow: a product
// or a sum of the class and size that cannot trap.
bool Divisible(const Triade* d, std::uint8_t c, std::uint8_t s) {
  return d != nullptr && (d->op == ir::o_mul || d->op == ir::o_add) && !TrapMarked(d) && !NoFold(d) &&
         d->resClass == c && d->resSize == s && d->opClass == c && d->opSize == s;
}

// Bounds of a variable that the value relations prove at ctx: the smallest
// 2^k - 1 above it and the largest -2^k below it, within the type's values
// (a binary search: a bound proved holds for every larger one).
void ProvedRange(Proc& p, Param* x, std::uint8_t c, std::uint8_t s, Triade* ctx, Wide& lo, Wide& hi) {
  TypeRange(c, s, lo, hi);
  Param* bound = nullptr;
  ir::NewParam(p, bound);
  auto proves = [&](Wide value, bool upper) {
    ir::ParConst(bound, Calc::CalcMake(static_cast<std::int32_t>(value), c, s));
    return upper ? Analysis::ProveRelation(p, x, bound, c, s, ctx) : Analysis::ProveRelation(p, bound, x, c, s, ctx);
  };
  // Exponents 0 to 30, as far as the type's values reach.
  int top = 0;
  while (top < 30 && (Wide{1} << (top + 1)) - 1 < hi) ++top;
  for (bool upper : {true, false}) {
    if (!upper && lo == 0) break;
    int a = 0, b = top + 1;  // the least k proved lies in [a, b]; b: none
    while (a < b) {
      int k = (a + b) / 2;
      if (proves(upper ? (Wide{1} << k) - 1 : -(Wide{1} << k), upper)) b = k;
      else a = k + 1;
    }
    if (a <= top) (upper ? hi : lo) = upper ? (Wide{1} << a) - 1 : -(Wide{1} << a);
  }
}

// The range of q's true value, its products and sums taken without wrapping
// around; FALSE when the bounds grow too large to follow.
bool TrueRange(Proc& p, Param* q, std::uint8_t c, std::uint8_t s, Triade* ctx, int depth, Wide& lo, Wide& hi) {
  constexpr Wide kLimit = Wide{1} << 100;
  if (IsIntConst(q)) {
    lo = hi = ConstValue(q, c, s);
  } else if (Triade* d = DefOf(p, q); Divisible(d, c, s) && depth < 8) {
    lo = hi = d->op == ir::o_mul ? 1 : 0;
    for (std::int32_t i = 0; i < d->params.size(); ++i) {
      Param* o = d->params[i];
      Wide a, b;
      if (!TrueRange(p, o, c, s, ctx, depth + 1, a, b)) return false;
      if ((o->opFlags & 1) != 0) {
        if (d->op == ir::o_mul) return false;
        std::swap(a, b);
        a = -a;
        b = -b;
      }
      if (d->op == ir::o_add) {
        lo += a;
        hi += b;
      } else {
        if (std::max({lo, -lo, hi, -hi}) > (Wide{1} << 64) || std::max({a, -a, b, -b}) > (Wide{1} << 64))
          return false;
        const Wide corners[] = {lo * a, lo * b, hi * a, hi * b};
        lo = *std::min_element(std::begin(corners), std::end(corners));
        hi = *std::max_element(std::begin(corners), std::end(corners));
      }
      if (lo < -kLimit || hi > kLimit) return false;
    }
  } else if (IsVar(q)) {
    ProvedRange(p, q, c, s, ctx, lo, hi);
  } else {
    return false;
  }
  return true;
}

// p is a multiple of k: a constant multiple, a product with a factor that
// is one, or a sum of multiples.
bool DivisibleBy(Proc& p, Param* q, Param* k, std::uint8_t c, std::uint8_t s, int depth) {
  if (IsIntConst(q)) {
    if (!Fits(q, c, s)) return false;
    return Calc::CalcArith(pcK::sb_rem, c, s, q->Value(), k->Value())->is_zero();
  }
  Triade* d = DefOf(p, q);
  if (!Divisible(d, c, s) || depth >= 8) return false;
  for (std::int32_t i = 0; i < d->params.size(); ++i) {
    bool one = DivisibleBy(p, d->params[i], k, c, s, depth + 1);
    if (d->op == ir::o_mul && one) return true;
    if (d->op == ir::o_add && !one) return false;
  }
  return d->op == ir::o_add;
}

// Rewrites q, a multiple of k (DivisibleBy), into q / k: a constant is
// divided; a product or sum is copied, in front of its definition, with its
// terms divided (every term of a sum, the first multiple among the factors
// of a product), and q reads the copy.
void DivideExactly(Proc& p, std::uint8_t m, Param* q, Param* k, std::uint8_t c, std::uint8_t s) {
  if (IsIntConst(q)) {
    std::uint8_t flags = q->opFlags;
    ir::ParConstKind(q, ir::pk_intconst, Calc::CalcArith(m, c, s, q->Value(), k->Value()), flags);
    return;
  }
  Triade* d = DefOf(p, q);
  NC_ASSERT_CODE(d != nullptr && (d->op == ir::o_mul || d->op == ir::o_add), kAssertLine);
  Triade* n = ir::CopyTriade(p, d, d->params.size());
  n->tag = ir::tag_none;
  n->readSet = n->writeSet = nullptr;
  bool divided = false;
  for (std::int32_t i = 0; i < d->params.size(); ++i) {
    ir::CopyParamAll(p, d->params[i], n->params[i]);
    if (d->op == ir::o_add || (!divided && DivisibleBy(p, d->params[i], k, c, s, 0))) {
      DivideExactly(p, m, n->params[i], k, c, s);
      divided = true;
    }
  }
  ir::SetResultNewVar(p, n);
  ControlGraph::InsertTriadeBefore(p, n, d);
  std::uint8_t flags = q->opFlags;
  std::int32_t old = q->index;
  ir::ReleaseVarUse(p, q);
  ir::ParVar(p, q, n->res, true, flags);
  if (FirstUse(p, old) == nullptr) {
    ir::FreeVar(p, old);
    ControlGraph::KillTriade(p, d);
  }
}

// k when t's divisor is the integer constant 2^k (not an int's sign bit)
// and t's class keeps no order of evaluation; else -1.
std::int16_t PowerOfTwoDivisor(const Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  const Param* q = t->params[1];
  if (StrictClass(c) || !IsIntConst(q) || !Fits(q, c, s)) return -1;
  return Calc::CalcLog2(q->Value(), c, s);
}

}  // namespace

ir::Triade* MulByConst(Proc& p, Triade* t, std::int32_t i) {
  std::uint8_t c = t->resClass, s = t->resSize;
  if (t->params.size() > 2) {
    Triade* u = ir::CopyTriade(p, t, 2);
    u->tag = ir::tag_none;
    u->readSet = u->writeSet = nullptr;
    std::int32_t old = t->res;
    ir::SetResultNewVar(p, t);
    ir::SetVarDef(p, old, u);
    ir::ParVarUse(p, u->params[0], t->res);
    ir::CopyParam(p, t->params[i], u->params[1], true);
    ControlGraph::RemoveFiParam(p, t, i);
    ControlGraph::InsertTriadeAfter(p, u, t);
    p.opt.changed = true;
    t = u;
    i = 1;
  }
  Param* k = t->params[i];
  if (k->size > 4) {
    std::int16_t e = Calc::CalcLog2(k->Value(), c, s);
    if (e == -1) return t->next;
    if (i == 0) ir::SwapParams(p, t->params[0], t->params[1]);
    t->op = ir::o_shl;
    t->opClass = ir::tc_int;
    t->opSize = 4;
    ir::ParConst(t->params[1], Calc::CalcInt(e, 4));
    p.opt.changed = true;
    return t;
  }
  NC_ASSERT_CODE(k->typeClass == ir::tc_int || k->typeClass == ir::tc_unsigned, kAssertLine);
  std::uint32_t v;
  if (k->typeClass == ir::tc_int) {
    std::int64_t sv = Calc::CalcToInt64(k->Value(), 4);
    if (sv < 0) return t->next;
    v = static_cast<std::uint32_t>(sv);
  } else {
    v = static_cast<std::uint32_t>(Calc::CalcToInt64(k->Value(), 4));
  }
  Param* x = t->params[1 - i];
  if (v <= 5 || v == 8 || v == 9 || !IsVar(x)) return t->next;
  Triade* last = nullptr;
  DecomposeMul(p, t, x->index, v, last);
  Triade* next = t->next;
  std::int32_t res = t->res;
  ir::FreeVar(p, last->res);
  ControlGraph::KillTriade(p, t);
  ir::SetVarDef(p, res, last);
  p.opt.changed = true;
  return next;
}

Triade* Simplify_AddMul(Proc& p, Triade* t) {
  Triade* next = t->next;
  if (NoFold(t)) return next;
  std::uint8_t c = t->resClass, s = t->resSize;
  bool strict = StrictClass(c);
  bool traps = TrapMarked(t);
  for (std::int32_t i = 0; i < t->params.size(); ++i) {
    Param* q = t->params[i];
    if (IsConst(q) && IsOne(q, c, s)) {
      p.opt.changed = true;
      return ControlGraph::RemoveFiParam(p, t, i);
    }
    if (IsConst(q) && IntegerClass(c) && IsZero(q, c, s)) return ReplaceBy(p, t, q);
  }
  // Constant factors.
  std::uint8_t kind = c < ir::kTypeClasses ? Analysis::ConstKind[c] : Analysis::kNoKind;
  std::int32_t f = -1, g = -1;
  if (strict || traps) {
    if (t->params.size() >= 2 && t->params[0]->kind == kind && t->params[1]->kind == kind) {
      f = 0;
      g = 1;
    }
  } else {
    for (std::int32_t i = 0; i < t->params.size() && g < 0; ++i)
      if (t->params[i]->kind == kind) (f < 0 ? f : g) = i;
  }
  if (g >= 0 && Fits(t->params[f], c, s) && Fits(t->params[g], c, s)) {
    bool wrapped = false;
    pcK::value_rec* v = Calc::CalcArith(pcK::sb_mul, c, s, t->params[f]->Value(), t->params[g]->Value(), &wrapped);
    if (!(traps && wrapped)) {
      p.opt.changed = true;
      return MergeOperands(p, t, ScratchKind(p, v, kind), f, g);
    }
  }
  if (p.opt.machineLevel && !strict && !traps && opAttrs::target.target_cpu != kPentiumPro) {
    for (std::int32_t i = 0; i < t->params.size(); ++i) {
      Param* q = t->params[i];
      if (IsIntConst(q) && Fits(q, c, s) &&
          opTune::Current()->MulToShifts(q->Value(), c, s, (opAttrs::target.option_word & kSpace) != 0)) {
        Triade* r = MulByConst(p, t, i);
        return r;
      }
    }
  }
  // (y + k2) * k is w + k2*k when w = y * k is already computed.
  Param* x = nullptr;
  Param* k = nullptr;
  if (IntegerClass(c) && VarAndConst(t, true, x, k) && Fits(k, c, s)) {
    Triade* a = DefOf(p, x);
    Param* y = nullptr;
    Param* k2 = nullptr;
    if (a != nullptr && a->op == ir::o_add && a->resSize == s && VarAndConst(a, true, y, k2) && Fits(k2, c, s)) {
      for (Param* u = FirstUse(p, y->index); u != nullptr; u = u->nextUse) {
        Triade* w = u->triade;
        if (w == a || w == t || w->op != ir::o_mul || w->params.size() != 2 || w->resSize != s || NoFold(w)) continue;
        Param* wk = w->params[1 - u->paramNo];
        if (!IsIntConst(wk) || !ir::EqualParams(wk, k) || !ControlGraph::TriadeDominates(p, w, t)) continue;
        ir::TraceHook(p, 'o', "Optimize.Simplify_AddMul started(o)");
        Triade* sum = ir::CopyTriade(p, a, 2);
        sum->tag = ir::tag_none;
        sum->readSet = sum->writeSet = nullptr;
        ir::ParVar(p, sum->params[0], w->res, true, y->opFlags);
        ir::ParConstKind(sum->params[1], ir::pk_intconst,
                         Calc::CalcArith(pcK::sb_mul, t->opClass == ir::tc_ref ? std::uint8_t{ir::tc_int} : c, s, k2->Value(), k->Value()),
                         k2->opFlags);
        std::int32_t res = t->res;
        ControlGraph::InsertTriadeBefore(p, sum, t);
        ControlGraph::KillTriade(p, t);
        ir::SetVarDef(p, res, sum);
        ir::TraceHook(p, 'o', "Optimize.Simplify_AddMul finished(o)");
        p.opt.changed = true;
        return sum;
      }
    }
  }
  return next;
}

bool DivByPowerOfTwo(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* d = t->params[0];
  Param* q = t->params[1];
  std::int16_t e = PowerOfTwoDivisor(t);
  if (e == -1) return false;
  t->flags &= ~tf_trapMarks;
  if (c != ir::tc_int) {
    t->op = ir::o_shr;
  } else if (t->op == ir::o_div) {
    t->op = ir::o_sar;
  } else if (ProveNonNegative(p, d, ir::tc_int, s, t)) {
    t->op = ir::o_shr;
  } else if (s > 4) {
    return false;
  } else {
    Triade* g = Unary(p, t, ir::o_sgnext, d, t);
    Triade* a;
    if (e != 1) {
      Triade* h = ir::NewTriadeInit(p, 2, ir::o_and, c, s);
      h->pos = t->pos;
      h->flags = g->flags;
      ir::ParVarUse(p, h->params[0], g->res);
      ir::ParConst(h->params[1], Calc::CalcArith(pcK::sb_minus, c, s, q->Value(), p.opt.oneConsts[c][s]->Value()));
      ir::SetResultNewVar(p, h);
      ControlGraph::InsertTriadeBefore(p, h, t);
      a = ir::NewTriadeInit(p, 2, ir::o_add, c, s);
      ir::CopyParam(p, d, a->params[0], true);
      ir::ParVarUse(p, a->params[1], h->res);
    } else {
      a = ir::NewTriadeInit(p, 2, ir::o_add, c, s);
      ir::CopyParam(p, d, a->params[0], true);
      ir::ParVar(p, a->params[1], g->res, true, 1);
    }
    a->pos = t->pos;
    a->flags = g->flags;
    ir::SetResultNewVar(p, a);
    ControlGraph::InsertTriadeBefore(p, a, t);
    ir::ReleaseVarUse(p, d);
    ir::ParVarUse(p, d, a->res);
    t->op = ir::o_sar;
  }
  t->opClass = ir::tc_int;
  t->opSize = 4;
  ir::ParConst(q, Calc::CalcInt(e, 4));
  p.opt.changed = true;
  return true;
}

bool RemByPowerOfTwo(Proc& p, Triade* t) {
  std::uint8_t c = t->resClass, s = t->resSize;
  Param* d = t->params[0];
  Param* q = t->params[1];
  std::int16_t e = PowerOfTwoDivisor(t);
  if (e == -1) return false;
  bool correct = t->op == ir::o_rem && c == ir::tc_int && !ProveNonNegative(p, d, c, s, t);
  if (correct && s > 4) return false;
  Triade* g = nullptr;
  if (correct) {
    g = Unary(p, t, ir::o_sgnext, d, t);
    Triade* x1 = ir::NewTriadeInit(p, 2, ir::o_xor, c, s);
    x1->pos = t->pos;
    x1->flags = g->flags;
    ir::CopyParam(p, d, x1->params[0], true);
    ir::ParVarUse(p, x1->params[1], g->res);
    ir::SetResultNewVar(p, x1);
    ControlGraph::InsertTriadeAfter(p, x1, g);
    Triade* d1 = Binary(p, t, ir::o_sub, x1->res, g->res, false);
    ControlGraph::InsertTriadeAfter(p, d1, x1);
    ir::ReleaseVarUse(p, d);
    ir::ParVarUse(p, d, d1->res);
  }
  t->op = ir::o_and;
  t->flags &= ~tf_trapMarks;
  ir::ParConst(q, Calc::CalcArith(pcK::sb_minus, c, s, q->Value(), p.opt.oneConsts[c][s]->Value()));
  if (correct) {
    std::int32_t res = t->res;
    ir::SetResultNewVar(p, t);
    Triade* x2 = Binary(p, t, ir::o_xor, t->res, g->res, false);
    ControlGraph::InsertTriadeAfter(p, x2, t);
    Triade* d2 = Binary(p, t, ir::o_sub, x2->res, g->res, false);
    ir::FreeVar(p, d2->res);
    ir::SetVarDef(p, res, d2);
    ControlGraph::InsertTriadeAfter(p, d2, x2);
  }
  p.opt.changed = true;
  return true;
}

Triade* SimplifyDivision(Proc& p, Triade* t, std::uint8_t m) {
  Triade* next = t->next;
  if (NoFold(t)) return next;
  std::uint8_t c = t->resClass, s = t->resSize, oc = t->opClass, os = t->opSize;
  Param* d = t->params[0];
  Param* q = t->params[1];
  if (IsConst(q) && IsOne(q, c, s)) return ReplaceBy(p, t, d);
  // 0 / q is 0 for integers, once q = 0 has trapped.
  if (IntegerClass(oc) && IsConst(d) && IsZero(d, oc, os)) {
    Param* zero = p.opt.zeroConsts[oc][os];
    if (!Analysis::ProveRelation3(p, q, zero, oc, os, t)) {
      Triade* chk = ir::NewTriadeInit(p, 2, ir::o_chkeq, oc, os);
      chk->pos = t->pos;
      chk->flags = t->flags | tf_chkDivide | ir::tf_silent;
      chk->flags &= ~tf_trapMarks;
      ir::CopyParam(p, q, chk->params[0], true);
      ir::CopyParam(p, zero, chk->params[1], false);
      ControlGraph::InsertTriadeBefore(p, chk, t);
    }
    return ReplaceBy(p, t, d);
  }
  if (IntegerClass(c) && s < Analysis::kSizes && p.opt.zeroConsts[c][s] != nullptr) {
    Param* zero = p.opt.zeroConsts[c][s];
    if (c == ir::tc_unsigned) t->flags &= ~ir::tf_checkOverflow;
    else if (Analysis::ProveRelation2(p, zero, d, c, s, t) || Analysis::ProveRelation2(p, zero, q, c, s, t))
      t->flags &= ~ir::tf_checkOverflow;
    if (Analysis::ProveRelation3(p, q, zero, c, s, t)) t->flags &= ~ir::tf_mayTrap;
  }
  if (!IsConstOf(q, c) || !Fits(q, c, s)) return next;
  if (c != ir::tc_float && IsZero(q, c, s)) return Trap(p, t, 6);
  if (IsConstOf(d, c) && Fits(d, c, s)) {
    if (m == pcK::sb_div && (c == ir::tc_float || s > 4)) return next;
    return ReplaceByConst(p, t, Calc::CalcArith(m, c, s, d->Value(), q->Value()));
  }
  if (StrictClass(c)) return next;
  if (TrapMarked(t)) {
    if (DivByPowerOfTwo(p, t)) return t;
    return next;
  }
  // An exact division term by term: (a*6 + b*3) / 3 is a*2 + b.  The
  // products and sums wrap around, so the computed dividend is its true
  // value modulo 2^n; only when the true value lies in the type is the
  // computed one a multiple of the divisor and the terms' quotients its
  // quotient (a = 2^30 makes a*6 wrap to -2^31, and -2^31 / 3 is not a*2).
  if (IsIntConst(q) && IntegerClass(c) && DivisibleBy(p, d, q, c, s, 0)) {
    Wide lo, hi, typeLo, typeHi;
    TypeRange(c, s, typeLo, typeHi);
    if (TrueRange(p, d, c, s, t, 0, lo, hi) && typeLo <= lo && hi <= typeHi) {
      DivideExactly(p, m, d, q, c, s);
      return ReplaceBy(p, t, d);
    }
  }
  if (DivByPowerOfTwo(p, t)) return t;
  return next;
}

}  // namespace Optimize
