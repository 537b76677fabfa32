// Operator folding: binary and unary nodes with constant operands become
// constants; a small fixed set of algebraic simplifications applies to the
// others.
#include "natcomp/treeopt/pcConst_internal.h"

namespace pcConst {

using namespace pcK;

namespace {

bool In(std::uint8_t m, std::initializer_list<std::uint8_t> modes) {
  for (std::uint8_t x : modes)
    if (x == m) return true;
  return false;
}

std::uint8_t ModeOf(node_rec* n) { return nc::Nil(nc::Nil(n)->type)->mode; }

// n := sub-mode of n applied to the constant operands.
void FoldBinaryNow(node_rec* n) {
  value_rec* v = NewValue(n->pos, n->type);
  v->binary(n->sub, n->l->val, n->r->val);
  ReplaceNode(n, v);
}

void FoldUnaryNow(node_rec* n, std::uint8_t op) {
  value_rec* v = NewValue(n->pos, n->type);
  v->unary(op, n->l->val);
  ReplaceNode(n, v);
}

void ReplaceByInteger(node_rec* n, std::int32_t x) {
  value_rec* v = NewValue(n->pos, n->type);
  v->set_integer(x);
  ReplaceNode(n, v);
}

void EvalBoth(ProcContext& pc, node_rec* n) {
  EvalExpr(pc, n->l);
  EvalExpr(pc, n->r);
}

bool IsOne(value_rec* v) { return Compare(sb_equ, v, st.one); }

bool IsNaN(value_rec* v) { return Compare(sb_neq, v, v); }

// A comparison of two constants.  One that the translator marked to hold
// for unordered operands is TRUE when either operand is NaN: the value
// kinds compare as IEEE does, FALSE for every unordered pair.
void FoldComparison(node_rec* n) {
  bool unordered = (n->nflags & nf_unordered_true) != 0 && (IsNaN(n->l->val) || IsNaN(n->r->val));
  FoldBinaryNow(n);
  if (unordered) n->val->set_integer(1);
}

// Clears the range check of a constant whose type is checked by value.
void ClearRange(node_rec* n) {
  struct_rec* t = n->type;
  if (t->IsOrdinalType() && t->mode != ty_ZZ && t->mode != ty_RR && t->mode != ty_CC && !IsRealSet(t->mode))
    n->nflags &= ~chk_range;
}

// ---------------------------------------------------------------------------
// Binary operators

void FoldArrayLength(node_rec* n) {
  node_rec* l = n->l;
  node_rec* r = n->r;
  if (!IsConst(r)) return;
  std::int32_t k = r->val->get_cardinal();
  if (k < 0 || k >= nc::Nil(code)->limits[0]) {
    nc::Nil(xiEnv::errors)->ErrorMsg(r->pos, kErrLenRange, {});
    return;
  }
  struct_rec* t = l->type;
  for (std::int32_t i = 0; i < k && t != nullptr && In(t->mode, {ty_array, ty_array_of, ty_SS}); ++i) t = t->base;
  if (t == nullptr || !In(t->mode, {ty_array, ty_array_of, ty_SS})) {
    nc::Nil(xiEnv::errors)->ErrorMsg(r->pos, kErrLenDimension, {});
    return;
  }
  if (t->mode == ty_array || t->mode == ty_SS) ReplaceByInteger(n, t->len);
}

void FoldEquality(node_rec* n) {
  node_rec* l = n->l;
  node_rec* r = n->r;
  if (IsConst(l) && IsConst(r)) {
    FoldComparison(n);
    return;
  }
  if (l->mode == nd_proc && r->mode == nd_proc) {
    bool same = l->obj == r->obj;
    ReplaceByInteger(n, (n->sub == sb_equ) == same ? 1 : 0);
    return;
  }
  if (st.constProp && l->type->mode == ty_boolean && (IsConst(l) || IsConst(r))) {
    node_rec* c = IsConst(l) ? l : r;
    node_rec* x = c == l ? r : l;
    bool zero = c->val->is_zero();
    if ((zero && n->sub == sb_neq) || (!zero && n->sub == sb_equ)) {
      BecomeCopy(n, x);
    } else {
      n->mode = nd_unary;
      n->sub = su_not;
      n->l = x;
      n->r = nullptr;
    }
    return;
  }
  // Both sides widened from one type: compare in that type.  Only
  // conversions that keep every value may go: dropping a narrowing
  // conversion would compare values the program never compares.
  if (l->mode == nd_unary && l->sub == su_conv && r->mode == nd_unary && r->sub == su_conv && l->l != nullptr &&
      r->l != nullptr) {
    struct_rec* a = l->l->type;
    struct_rec* b = r->l->type;
    if (a != nullptr && b != nullptr && a->mode == b->mode && a->IsOrdinalType() && l->type->IsOrdinalType() &&
        RangeWithin(a, l->type) && RangeWithin(b, r->type)) {
      n->l = l->l;
      n->r = r->l;
    }
  }
}

void FoldDivision(ProcContext& pc, node_rec* n) {
  node_rec* l = n->l;
  node_rec* r = n->r;
  if (!IsConst(r)) return;
  std::uint8_t t = n->type->mode;
  if (IsRealSet(t)) {
    if (n->sub == sb_slash) {
      if (IsConst(l)) FoldBinaryNow(n);
      return;
    }
    if (IsConst(l)) FoldBinaryNow(n);
    else if (st.constProp && n->sub == sb_div && r->val->is_one()) BecomeCopy(n, l);
    return;
  }
  if (r->val->is_zero()) {
    Warning(pc, n->pos, kWarnDivisionByZero);
    return;
  }
  if (IsConst(l)) {
    FoldBinaryNow(n);
    return;
  }
  if (!st.constProp) return;
  if (n->sub == sb_slash) {
    if (IsEqualityResult(t) && IsOne(r->val)) BecomeCopy(n, l);
    return;
  }
  if (IsOne(r->val)) {
    // x / 1 is x; x mod 1 is 0, once x has been computed for its effects.
    if (n->sub == sb_div) BecomeCopy(n, l);
    else BecomeConstantAfter(n, l, st.zero);
    return;
  }
  if (n->sub != sb_mod || r->val->is_neg() || !Compare(sb_lss, r->val, nc::Nil(std_types.longint_type->max))) return;
  std::int32_t x = r->val->get_cardinal();
  if (x <= 0 || (x & (x - 1)) != 0) return;
  n->sub = sb_and;
  value_rec* mask = NewValue(r->pos, r->type);
  mask->set_integer(x - 1);
  r->val = mask;
  NC_ASSERT(r->mode == nd_value);
  ClearRange(r);
}

void FoldConditional(ProcContext& pc, node_rec* n) {
  node_rec* l = n->l;
  node_rec* r = n->r;
  EvalExpr(pc, l);
  VarTable copy;
  bool hadTable = pc.table != nullptr;
  if (hadTable) copy = *pc.table;
  EvalExpr(pc, r);
  if (hadTable) JoinTables(&copy, pc.table);
  if (!st.constProp) return;
  if (n->sub == sb_cand) {
    if (IsConst(l)) BecomeCopy(n, l->val->is_zero() ? l : r);
    else if (IsConst(r) && !r->val->is_zero()) BecomeCopy(n, l);
  } else {
    if (IsConst(l)) BecomeCopy(n, l->val->is_zero() ? r : l);
    else if (IsConst(r) && r->val->is_zero()) BecomeCopy(n, l);
  }
}

void FoldIncrement(ProcContext& pc, node_rec* n) {
  node_rec* l = n->l;
  node_rec* r = n->r;
  if (TemplateOperand(l, n)) {
    EvalExpr(pc, n);
    return;
  }
  value_rec* known = nullptr;
  if (l->mode == nd_var && (known = KnownValue(pc, l->obj)) != nullptr)
    Warning(pc, l->pos, kWarnKnownValue, {l->obj->name});
  EvalDesignator(pc, l, false, acc_read | acc_write);
  EvalExpr(pc, r);
  if (known != nullptr && IsConst(r) && IsTracked(pc, l->obj)) {
    bool up = n->sub == sb_pre_inc || n->sub == sb_post_inc;
    value_rec* next = NewValue(l->pos, l->type);
    next->binary(up ? sb_plus : sb_minus, known, r->val);
    VarEntry& e = (*pc.table)[static_cast<std::size_t>(l->obj->optSlot)];
    bool tracked = (l->obj->tags & tag_no_aliases) != 0;
    e.state = tracked ? st_written : st_written | st_varying;
    e.value = tracked ? next : nullptr;
    e.stamp = pc.stamp;
  }
  // x++ as (++x) - step.  Only for integers: in floating arithmetic
  // (x + step) - step need not be x.
  if ((n->sub == sb_post_inc || n->sub == sb_post_dec) && l->mode == nd_var && r->mode == nd_value &&
      IsIntegerMode(n->type->mode)) {
    bool inc = n->sub == sb_post_inc;
    node_rec* a = pcMix::NewNode(n->pos, nd_binary, n->type);
    a->CopyNode(n);
    a->next = nullptr;
    a->sub = inc ? sb_pre_inc : sb_pre_dec;
    node_rec* lc = pcMix::NewNode(l->pos, l->mode, l->type);
    lc->CopyNode(l);
    node_rec* rc = pcMix::NewNode(r->pos, r->mode, r->type);
    rc->CopyNode(r);
    node_rec* b = pcMix::NewNode(n->pos, nd_binary, a->type);
    b->sub = inc ? sb_minus : sb_plus;
    b->l = lc;
    b->r = rc;
    n->mode = nd_replace;
    n->sub = 0;
    n->obj = nullptr;
    n->val = nullptr;
    n->l = a;
    n->r = b;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Type sets

bool IsScalar(std::uint8_t m) {
  return m <= ty_CC || In(m, {ty_boolean, ty_char, ty_AA, ty_range, ty_enum, ty_opaque, ty_pointer, ty_proctype,
                              ty_uchar, ty_loc, ty_free});
}
bool IsDivisionType(std::uint8_t m) { return IsScalar(m) && !In(m, {ty_complex, ty_lcomplex, ty_CC}); }
bool IsComparable(std::uint8_t m) {
  return IsDivisionType(m) || In(m, {ty_set, ty_array, ty_array_of, ty_SS, ty_protection});
}
bool IsRealSet(std::uint8_t m) { return In(m, {ty_real, ty_longreal, ty_ld_real, ty_RR}); }
bool IsDiscrete(std::uint8_t m) { return (IsDivisionType(m) && !IsRealSet(m)) || m == ty_set; }
bool IsEqualityResult(std::uint8_t m) { return IsDiscrete(m) && m != ty_set; }
bool IsPointerLike(std::uint8_t m) { return In(m, {ty_AA, ty_opaque, ty_pointer, ty_proctype}); }
bool IsExponentType(std::uint8_t m) { return IsRealSet(m) || In(m, {ty_complex, ty_lcomplex, ty_CC}); }
bool IsIntegerMode(std::uint8_t m) { return m <= ty_ZZ || m == ty_uchar || m == ty_char || m == ty_free; }

bool RangeWithin(struct_rec* inner, struct_rec* outer) {
  if (inner == nullptr || outer == nullptr || inner->min == nullptr || inner->max == nullptr ||
      outer->min == nullptr || outer->max == nullptr)
    return false;
  return Compare(sb_leq, outer->min, inner->min) && Compare(sb_geq, outer->max, inner->max);
}

// ---------------------------------------------------------------------------
// Binary nodes

void FoldBinary(ProcContext& pc, node_rec* n) {
  nc::Nil(n);
  NC_ASSERT(n->mode == nd_binary);
  node_rec* l = nc::Nil(n->l);
  node_rec* r = nc::Nil(n->r);
  std::uint8_t t = nc::Nil(n->type)->mode;
  switch (n->sub) {
    case sb_len:
      if (TemplateOperand(l, n)) {
        EvalExpr(pc, n);
        return;
      }
      EvalDesignator(pc, l, false, 0);
      EvalExpr(pc, r);
      FoldArrayLength(n);
      return;
    case sb_equ:
    case sb_neq:
      NC_ASSERT(IsEqualityResult(t));
      EvalBoth(pc, n);
      FoldEquality(n);
      return;
    case sb_lss: case sb_leq: case sb_gtr: case sb_geq:
      NC_ASSERT(IsComparable(ModeOf(l)));
      EvalBoth(pc, n);
      if (IsConst(n->l) && IsConst(n->r)) FoldComparison(n);
      return;
    case sb_mul: case sb_plus: case sb_minus:
      NC_ASSERT(IsScalar(t) && ModeOf(l) == t && ModeOf(r) == t);
      EvalBoth(pc, n);
      if (IsConst(n->l) && IsConst(n->r)) FoldBinaryNow(n);
      else Reassociate(n);
      return;
    case sb_div: case sb_mod: case sb_rem:
      NC_ASSERT(IsDivisionType(t) && ModeOf(l) == t && ModeOf(r) == t);
      EvalBoth(pc, n);
      FoldDivision(pc, n);
      return;
    case sb_slash:
      NC_ASSERT(IsScalar(t) && ModeOf(l) == t && ModeOf(r) == t);
      EvalBoth(pc, n);
      FoldDivision(pc, n);
      return;
    case sb_and: case sb_or: case sb_xor: case sb_bic:
      NC_ASSERT(IsDiscrete(t));
      EvalBoth(pc, n);
      if (IsConst(n->l) && IsConst(n->r)) FoldBinaryNow(n);
      return;
    case sb_cand:
    case sb_cor:
      FoldConditional(pc, n);
      return;
    case sb_ash: case sb_lsh: case sb_shl: case sb_shr: case sb_sar:
      NC_ASSERT(ModeOf(l) == t);
      EvalBoth(pc, n);
      if (!IsConst(n->r)) return;
      if (IsConst(n->l)) FoldBinaryNow(n);
      else if (st.constProp && n->r->val->is_zero()) BecomeCopy(n, n->l);
      return;
    case sb_rot:
      EvalBoth(pc, n);
      return;
    case sb_addadr:
    case sb_subadr:
      EvalBoth(pc, n);
      if (IsConst(n->l) && IsConst(n->r)) FoldBinaryNow(n);
      else if (st.constProp && IsConst(n->r) && n->r->val->is_zero()) BecomeCopy(n, n->l);
      return;
    case sb_difadr: case sb_cmplx: case sb_concat:
      EvalBoth(pc, n);
      if (IsConst(n->l) && IsConst(n->r)) FoldBinaryNow(n);
      return;
    case sb_exp:
      NC_ASSERT(IsExponentType(t));
      EvalBoth(pc, n);
      if (IsConst(n->l) && IsConst(n->r)) FoldBinaryNow(n);
      return;
    case sb_pre_inc: case sb_pre_dec: case sb_post_inc: case sb_post_dec:
      FoldIncrement(pc, n);
      return;
    case sb_asplus: case sb_asminus: case sb_asmul: case sb_asdiv: case sb_asmod: case sb_asand:
    case sb_asor: case sb_asxor: case sb_asar: case sb_ashl: case sb_ashr:
      if (TemplateOperand(l, n)) {
        EvalExpr(pc, n);
        return;
      }
      EvalDesignator(pc, l, false, acc_read | acc_write);
      EvalExpr(pc, r);
      return;
    default:
      NC_FAIL(100);
  }
}

void Reassociate(node_rec* n) {
  if (n->sub != sb_plus && n->sub != sb_minus) return;
  // Only integer sums regroup exactly; floating sums round differently
  // when grouped differently.
  if (!IsIntegerMode(n->type->mode)) return;
  auto isSum = [](node_rec* x) {
    return x != nullptr && x->mode == nd_binary && (x->sub == sb_plus || x->sub == sb_minus);
  };
  auto sign = [](std::uint8_t sub) { return sub == sb_plus ? 1 : -1; };
  node_rec* l = n->l;
  node_rec* r = n->r;
  std::uint8_t op = n->sub;
  node_rec* inner = nullptr;
  if (isSum(l) && IsConst(r) && IsConst(l->r) && !IsConst(l->l)) {
    // (x op1 c1) op c2  =>  x op1 (c1 op' c2)
    std::uint8_t op1 = l->sub;
    node_rec* x = l->l;
    inner = l;
    inner->sub = sign(op) * sign(op1) > 0 ? sb_plus : sb_minus;
    inner->l = l->r;
    inner->r = r;
    n->sub = op1;
    n->l = x;
    n->r = inner;
  } else if (isSum(l) && IsConst(r) && IsConst(l->l) && !IsConst(l->r)) {
    // (c1 op1 x) op c2  =>  (c1 op c2) op1 x
    std::uint8_t op1 = l->sub;
    node_rec* x = l->r;
    inner = l;
    inner->sub = op;
    inner->r = r;
    n->sub = op1;
    n->l = inner;
    n->r = x;
  } else if (isSum(r) && IsConst(l) && IsConst(r->r) && !IsConst(r->l)) {
    // c1 op (x op1 c2)  =>  (c1 op' c2) op x
    std::uint8_t op1 = r->sub;
    node_rec* x = r->l;
    inner = r;
    inner->sub = sign(op) * sign(op1) > 0 ? sb_plus : sb_minus;
    inner->l = l;
    n->l = inner;
    n->r = x;
  } else if (isSum(r) && IsConst(l) && IsConst(r->l) && !IsConst(r->r)) {
    // c1 op (c2 op1 x)  =>  (c1 op c2) op' x
    std::uint8_t op1 = r->sub;
    node_rec* x = r->r;
    inner = r;
    inner->sub = op;
    inner->r = r->l;
    inner->l = l;
    n->sub = sign(op) * sign(op1) > 0 ? sb_plus : sb_minus;
    n->l = inner;
    n->r = x;
  }
  if (inner != nullptr) {
    inner->type = n->type;
    FoldConstBinary(inner);
  }
}

// ---------------------------------------------------------------------------
// Unary nodes

namespace {

void FoldAddress(ProcContext& pc, node_rec* n) {
  node_rec* e = nc::Nil(n->l);
  if (TemplateOperand(e, n)) {
    EvalExpr(pc, n);
    return;
  }
  EvalDesignator(pc, e, true, 0);
  if (e->mode == nd_var) return;
  if (e->mode == nd_deref && e->type->mode != ty_array_of) {
    // The address of p^ is p.
    n->sub = su_conv;
    n->l = e->l;
    EvalExpr(pc, n);
    return;
  }
  if (e->mode != nd_index || !IsConst(e->r)) return;
  node_rec* a = e->l;
  struct_rec* at = nc::Nil(a->type);
  // The stride of a fixed array also counts the code generator's extra
  // bytes per element, which this layer cannot ask for: such indexes stay.
  if (at->mode == ty_array) return;
  std::int32_t stride = nc::Nil(code)->TypeSize(3, nc::Nil(at->base));
  std::int32_t k = e->r->val->get_cardinal();
  if (k == 0 || stride == 0) {
    n->l = a;
    EvalExpr(pc, n);
    return;
  }
  if (stride < 0) return;
  e->mode = nd_unary;
  e->sub = n->sub;
  e->type = n->type;
  e->l = a;
  e->r = nullptr;
  e->obj = nullptr;
  e->val = nullptr;
  node_rec* offset = pcMix::NewNode(n->pos, nd_value, std_types.longint_type);
  offset->val = NewValue(n->pos, std_types.longint_type);
  offset->val->set_integer(k * stride);
  n->mode = nd_binary;
  n->sub = sb_addadr;
  n->l = e;
  n->r = offset;
}

void FoldConversion(ProcContext& pc, node_rec* n) {
  struct_rec* t = n->type;
  node_rec* e = nc::Nil(n->l);
  if (IsPointerLike(t->mode)) {
    node_rec* x = e;
    while (x->mode == nd_unary && x->sub == su_conv && x->type->IsOrdinalType() && x->l != nullptr &&
           !(x->l->type != nullptr && x->l->type->mode == ty_longlongint && IsPointerLike(x->type->mode)))
      x = x->l;
    if (x->type != nullptr && IsPointerLike(x->type->mode)) n->l = e = x;
  }
  if (e->mode == nd_binary && e->sub == sb_cmplx && e->type->mode == ty_CC) e->type = t;
  EvalExpr(pc, e);
  e = n->l;
  struct_rec* et = e->type;
  if (IsConst(e)) {
    bool ordinal = t->IsOrdinalType() && et->IsOrdinalType();
    bool real = IsRealSet(t->mode) && IsRealSet(et->mode);
    bool pointers = IsPointerLike(t->mode) && IsPointerLike(et->mode) &&
                    ((t->mode != ty_proctype && et->mode != ty_proctype) ||
                     (t->mode == ty_proctype && et->mode == ty_proctype));
    if (ordinal || real) {
      FoldUnaryNow(n, su_conv);
      ClearRange(n);
    } else if (pointers) {
      FoldUnaryNow(n, su_cast);
    } else if (et->mode == ty_SS && (t->mode == ty_char || t->mode == ty_uchar)) {
      NC_ASSERT(et->len <= 2);
      value_rec* c = NewValue(n->pos, t);
      c->get_elem(0, e->val);
      ReplaceNode(n, c);
    }
    return;
  }
  if (et == t) {
    BecomeCopy(n, e);
    return;
  }
  if (t->IsOrdinalType() && et->IsOrdinalType()) {
    while (e->mode == nd_unary && e->sub == su_conv && e->l != nullptr && e->l->type != nullptr &&
           e->l->type->IsOrdinalType() && RangeWithin(e->l->type, e->type)) {
      n->l = e = e->l;
    }
    et = e->type;
    if (t->mode != ty_ZZ && et->mode != ty_ZZ && t->min != nullptr && t->max != nullptr && et->min != nullptr &&
        et->max != nullptr) {
      if (Compare(sb_lss, t->max, et->min) || Compare(sb_gtr, t->min, et->max)) {
        nc::Nil(xiEnv::errors)->ErrorMsg(n->pos, kErrConversionRange, {});
      } else if ((n->nflags & chk_range) != 0 && RangeWithin(et, t)) {
        n->nflags &= ~chk_range;
      }
    }
    return;
  }
  if (IsPointerLike(t->mode) && IsPointerLike(et->mode) && st.constProp && e->mode == nd_unary && e->sub == su_conv &&
      e->l != nullptr && e->l->type != nullptr && IsPointerLike(e->l->type->mode))
    n->l = e->l;
}

void FoldCast(ProcContext& pc, node_rec* n) {
  struct_rec* t = n->type;
  node_rec* e = nc::Nil(n->l);
  if (t->mode == ty_boolean && e->mode == nd_if && e->type->mode == ty_longint && e->l != nullptr &&
      e->l->mode == nd_unary && e->l->sub == su_not && e->r != nullptr && IsConst(e->r->l) && IsConst(e->r->r) &&
      !e->r->l->val->is_zero() && e->r->r->val->is_zero()) {
    node_rec* neg = e->l;
    node_rec* x = neg->l;
    if (x->type->mode != ty_boolean) {
      node_rec* c = pcMix::NewNode(x->pos, nd_unary, t);
      c->sub = su_cast;
      c->l = x;
      x = c;
    }
    n->sub = su_not;
    n->nflags = neg->nflags;
    n->l = x;
    EvalExpr(pc, n);
    return;
  }
  EvalExpr(pc, e);
  e = n->l;
  if (!IsConst(e)) return;
  bool pointerSource = IsPointerLike(e->type->mode) || e->type->mode == ty_set;
  if ((IsPointerLike(t->mode) && pointerSource) || e->val->accepts_type(t)) FoldUnaryNow(n, su_cast);
}

}  // namespace

void FoldUnary(ProcContext& pc, node_rec* n) {
  nc::Nil(n);
  bool savedPtrProp = st.ptrProp;
  struct RestorePtrProp {
    bool value;
    ~RestorePtrProp() { st.ptrProp = value; }
  } restore{savedPtrProp};
  node_rec* e = n->l;
  switch (n->sub) {
    case su_bits: case su_bytes: case su_size: case su_words: {
      if (TemplateOperand(nc::Nil(e), n)) {
        EvalExpr(pc, n);
        return;
      }
      std::int32_t size = nc::Nil(code)->TypeSize(n->sub, nc::Nil(e->type));
      EvalDesignator(pc, e, false, 0);
      if (size >= 0) ReplaceByInteger(n, size);
      return;
    }
    case su_min:
    case su_max: {
      struct_rec* et = nc::Nil(nc::Nil(e)->type);
      value_rec* bound = n->sub == su_min ? et->min : et->max;
      if (bound != nullptr && !IsRealSet(et->mode)) {
        n->mode = nd_value;
        n->sub = 0;
        n->l = nullptr;
        n->val = bound;
      }
      return;
    }
    case su_is: {
      EvalExpr(pc, nc::Nil(e));
      struct_rec* target = nc::Nil(n->r)->type;
      DecideInstanceTest(pc, n, n->l, pcMix::TypeTest(n->l, nullptr, target));
      return;
    }
    case su_abs: case su_neg: case su_cap: case su_odd: case su_not: case su_compl: case su_entier:
    case su_im: case su_re:
      EvalExpr(pc, nc::Nil(e));
      if (IsConst(n->l)) FoldUnaryNow(n, n->sub);
      return;
    case su_cc:
    case su_method_is:
      EvalExpr(pc, e);
      return;
    case su_adr:
    case su_adr_o2:
      FoldAddress(pc, n);
      return;
    case su_conv:
      FoldConversion(pc, n);
      return;
    case su_cast:
      FoldCast(pc, n);
      return;
    case su_length:
      st.ptrProp = false;
      EvalExpr(pc, e);
      return;
    case su_bit_offs: case su_byte_offs: case su_word_offs: {
      if (TemplateOperand(nc::Nil(e), n)) {
        EvalExpr(pc, n);
        return;
      }
      value_rec* offset = nc::Nil(code)->FieldOffset(n->sub, e->obj);
      EvalDesignator(pc, e, false, 0);
      if (offset != nullptr && !offset->is_neg()) ReplaceNode(n, offset);
      return;
    }
    case su_ptr2vptr:
    case su_vptr2ptr: {
      EvalExpr(pc, nc::Nil(e));
      e = n->l;
      if (IsConst(e)) {
        FoldUnaryNow(n, n->sub);
        return;
      }
      std::uint8_t opposite = n->sub == su_ptr2vptr ? su_vptr2ptr : su_ptr2vptr;
      if (e->mode == nd_unary && e->sub == opposite && e->l != nullptr) {
        if (e->l->type == n->type) {
          BecomeCopy(n, e->l);
        } else {
          n->sub = su_conv;
          n->l = e->l;
          EvalExpr(pc, n);
        }
      }
      return;
    }
    default:
      nc::Nil(xiEnv::errors)->FaultMsg(n->pos, kFaultNotExpression, {});
      return;
  }
}

}  // namespace pcConst
